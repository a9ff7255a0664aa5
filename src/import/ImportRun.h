#pragma once

#include "import/ImportOptions.h"

#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CartStore;
class cCopyAudioFileNCT;

// The import of the summary's rows into their carts (the wizard's page 7, and `havrel
// import`): each file converted when it must be into a work file beside the cart's audio,
// then the audio and the cart's titles and timing points stored together, the source
// deleted when asked, every step reported as a result line. GUI-free: what the page shows
// goes through the listener.
//
// Conversions run ahead on worker threads, one converter a core (ImportOptions::jobs), a few
// rows ahead of the row being stored; carts are written and result lines given in row order
// on the calling thread. When the run ends at a row, the conversions of later rows are
// cancelled and their work files deleted.
class ImportRun {
public:
    struct Listener {
        std::function<void(const QString& text)> status;
        // A new line of the results box, and an outcome added to the end of the last one.
        std::function<void(const QString& text)> addResult;
        std::function<void(const QString& outcome)> appendResult;
        std::function<void(int percent)> currentProgress;
        std::function<void(int percent)> overallProgress;
        // Let the window process its messages.
        std::function<void()> yield;
        // The row's file was imported: the wizard unticks it in the file list.
        std::function<void(const QString& key)> rowImported;
    };

    enum class RowState { NotTried, Imported, InUse, Failed };
    struct RowReport {
        QString source;
        int cart = 0;
        RowState state = RowState::NotTried;
        QString reason;
    };

    enum class Outcome { Refused, Imported, SomeNotImported };

    explicit ImportRun(CartStore& store);
    ~ImportRun();

    // Runs the import. 'listedFiles' is the number of files in the file list (none: nothing
    // to import). Refused (nothing done) after a message when the inputs do not allow a
    // run; SomeNotImported when a row failed, was skipped or the run was stopped.
    Outcome run(const QList<SummaryRow>& rows, int listedFiles, const ImportOptions& options, const Listener& listener);

    // Ends the run before its next row, and a conversion in progress at once.
    void requestStop() { m_stop = true; }
    bool isRunning() const { return m_running; }
    const QList<RowReport>& report() const { return m_report; }

    // What the run would do with each row, without doing it (the command line's dry run):
    // "convert to ...", "normalise", "link", "unpack", "import as it is", or "skip: " and why.
    static QStringList plannedActions(const QList<SummaryRow>& rows, const ImportOptions& options, const CartStore& store);
    static QString formatText(const AudioFormatNCT& format);

    // A link always points at the user's own file, as it is: only a WAV file may be linked,
    // and nothing may be converted or normalised on the way (the cart would be linked to a
    // work file, which the next run removes).
    static bool linkable(const QString& path);
    static bool convertsWhileLinking(const ImportOptions& options);
    static QString linkOnlyWav();
    static QString noConversionWhenLinking();

    // Whether the run needs a converter at all, and whether one file needs converting.
    static bool needsConverter(const QList<SummaryRow>& rows, const ImportOptions& options);
    static bool mustConvert(const AudioFormatNCT& source, const ImportOptions& options);
    // The format a file is converted to (the source's own where the options leave it).
    static AudioFormatNCT targetFormat(const AudioFormatNCT& source, const ImportOptions& options);

private:
    struct Conversion;
    enum class Step { Next, EndRun };
    Step importRow(const SummaryRow& row, RowReport& report);
    Step importTransport(const SummaryRow& row, RowReport& report);
    // The row's cart holds its audio now: "OK", the original deleted when asked, the row unticked.
    Step imported(const SummaryRow& row, RowReport& report);
    // The row's file cannot be imported (no cart is touched): "Failed! - " and why; the run goes on.
    Step refusedRow(const SummaryRow& row, RowReport& report, const QString& reason);
    // The row failed in a way that ends the run: "Failed!" and why.
    Step endedRun(RowReport& report, const QString& reason);
    bool convert(qsizetype index, QString& converted, RowReport& report);
    // Starts the conversion of row 'index' when it needs one and it has not been started.
    void prepareConversion(qsizetype index);
    // Starts conversions of the rows after 'index', as far as the jobs and look-ahead allow.
    void convertAhead(qsizetype index);
    bool mayConvertAhead(qsizetype index) const;
    int runningConversions() const;
    // Cancels every conversion not taken yet, waits for it and deletes its work file.
    void dropConversions();
    void dropConversion(Conversion& conversion);
    void deleteOriginal(const SummaryRow& row, RowReport& report);
    bool insideReredurid(const QString& path) const;
    void status(const QString& text) const;
    void addResult(const QString& text) const;
    void appendResult(const QString& text) const;

    CartStore& m_store;
    ImportOptions m_options;
    Listener m_listener;
    QList<SummaryRow> m_rows;
    qsizetype m_current = 0;
    bool m_converting = false;
    int m_jobs = 1;
    std::vector<std::unique_ptr<Conversion>> m_conversions;
    std::atomic_bool m_stop{false};
    bool m_running = false;
    QSet<int> m_filled;  // carts filled earlier in this run
    QList<RowReport> m_report;
};
