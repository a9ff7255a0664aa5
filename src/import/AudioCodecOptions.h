#pragma once

#include "components/MultimediaNCTAdditions.h"

#include <QString>
#include <QStringList>

#include <optional>

class cCopyAudioFileNCT;

// The command line's words for a destination format and for the copy's processing, shared
// by `havrel convert` and `havrel join`.
namespace AudioCodecOptions {

struct Options {
    QStringList positional;
    AudioFormatNCT format;      // FormatType 0: from the destination's extension
    bool formatGiven = false;   // any of --type, --tag, --rate, --channels, --bitrate, --bits
    std::optional<float> normalise;
    std::optional<float> autoTop;
    float start = -1;
    float end = -1;
    bool copyTags = false;
    float retain = 0;
    std::optional<float> mixVolume;
    QString error;  // empty when the words were understood
};

// Parses the words; 'joinOptions' allows --retain and --mix-volume, otherwise --start,
// --end and --copy-tags.
Options parse(const QStringList& args, bool joinOptions);

// The format type a file name's extension stands for (0 when none does).
int typeForExtension(const QString& path);

// The option lines of the usage text; the auto-top line only where it is taken.
QString formatHelp(bool withAutoTop = true);

// Sets the copier's normalise, auto-top and mix options from what the command line gave.
void applyLevelOptions(const Options& options, cCopyAudioFileNCT& copier);

}  // namespace AudioCodecOptions
