#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The import wizard's page rules: which page a move goes to, and what it refuses with which
// message (shown through the Prompter). The window gathers the state of its controls and
// follows the answer.
class ImportWizardLogic {
public:
    // Page indexes: the welcome page, pages 1 to 7, the finish page.
    enum Page { Welcome = 0, Choose = 1, ImportFiles = 2, RipCD = 3, HDRefs = 4, AudioFormat = 5, Summary = 6,
                Results = 7, Finish = 8 };
    enum class Source { None, Files, CD, CopyReredurid, Download };

    struct State {
        Source source = Source::Files;
        QStringList tickedFiles;  // paths of the ticked rows
        QStringList listedFiles;  // every row's path
        bool link = false;
        int tickedTracks = 0;
        bool sequential = true;
        QString initialCart;
        bool leaveFormat = false;
        bool normalise = false;           // chkNormalise
        std::optional<QString> loudness;  // the typed loudness target, when normalising the loudness
    };

    // The page Next goes to from 'from'; absent when the move is refused (its message shown).
    static std::optional<int> next(int from, const State& state);
    // The page Back goes to.
    static int back(int from, const State& state);
    // Page 5 when shown: whether the leave option may be chosen, and whether the two
    // conversion options and the normalising controls may be (linking forces leave and no
    // normalising: a link plays the user's own file as it is).
    static bool leaveAllowed(const State& state) { return state.source != Source::CD; }
    static bool conversionAllowed(const State& state) { return !state.link; }

    static QString cdNotAvailable() { return QStringLiteral("CD ripping is not available yet"); }
    static QString welcomeText();
    static QString finishText(bool ripped);
    static QString summaryNote();
    // The add-files dialog's filter, in the Prompter's form.
    static QString addFilesFilter();

private:
    static bool refuse(const QString& text);
};
