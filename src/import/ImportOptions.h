#pragma once

#include "components/MultimediaNCTAdditions.h"
#include "components/codec/cCopyAudioFileNCT.h"
#include "import/ImportFileRow.h"

#include <QList>
#include <QString>

#include <optional>

struct StationAudioFormat;

// What the wizard's pages 4 and 5 (or the command line) chose for an import.
struct ImportOptions {
    enum class Format { Default, Convert, Leave };

    bool sequential = true;   // optAssignHDRefs; false: optReadHDRefs
    QString initialCart;      // txtInitialHDRef
    bool overwrite = false;   // chkOverwriteHDItems
    bool numberFromDigits = false;  // the Reredurid's numbering option (bit 4096)
    Format format = Format::Default;
    AudioFormatNCT stationFormat;   // the Reredurid's main format (Default)
    AudioFormatNCT chosenFormat;    // cmdAudioFormatConvert's choice (Convert)
    bool normalise = false;
    float normalisePercent = 63;
    // Loudness normalisation in place of the peak's: the target in LUFS, the gain held so
    // that the true peak stays at or below the ceiling (dBTP). Both default to the station's.
    std::optional<double> loudness;
    double truePeakCeiling = -1.0;
    bool link = false;              // chkFilesCreateLink
    bool deleteOriginal = false;    // chkFilesDeleteOriginal
    int jobs = 0;                   // conversions at once; 0: one a core
};

// One row of the summary (page 6): a ticked file and the cart it goes into.
struct SummaryRow {
    QString key;
    QString source;
    int cart = 0;  // 0: none could be given ("?")
    QString title;
    QString artist;
    QString desc;
    QString length;
    float introStart = 0;
    float introEnd = 0;
    float extro = 0;
    QString problem;  // the file's own problem (not readable audio), from the file list

    QString dest() const { return cart > 0 ? QString::number(cart) : QStringLiteral("?"); }
};

// The formats the import can convert to, with their texts: every WAV format tag this system
// writes, MP2 and MP3 at the usual bit rates, Ogg Vorbis and WMA; rate and channels are the
// station's.
struct OfferedFormat {
    QString text;
    AudioFormatNCT format;
};
QList<OfferedFormat> offeredFormats(const AudioFormatNCT& station);
// The extension a file of the format type gets.
QString extensionForType(int formatType);
