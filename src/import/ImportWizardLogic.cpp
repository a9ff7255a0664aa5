/*
 * Decides the import wizard's page flow. next() checks what the page being left needs and returns
 * the page to show, or nothing after a message so the wizard stays put. back() picks the previous
 * page, skipping the source page that was not used. The static texts supply the welcome, finish
 * and summary wording and the file dialog filter. The link checks come from ImportRun, so this
 * page and the import run refuse the same files.
 */
#include "import/ImportWizardLogic.h"

#include "components/ImportLevels.h"
#include "core/Prompter.h"
#include "import/ImportRun.h"

#include <QFileInfo>

#include <algorithm>

// Shows the text as an exclamation with only an Ok button; callers ignore the false and return
// nullopt themselves.
bool ImportWizardLogic::refuse(const QString& text)
{
    prompter().message(text, PromptButtons::Ok, PromptIcon::Exclamation);
    return false;
}

std::optional<int> ImportWizardLogic::next(int from, const State& state)
{
    switch (from) {
    case Welcome:
        return Choose;
    case Choose:
        if (state.source == Source::Files)
            return ImportFiles;
        // Choosing a CD is always refused here, after the message from cdNotAvailable().
        if (state.source == Source::CD) {
            refuse(cdNotAvailable());
            return std::nullopt;
        }
        refuse(QStringLiteral("You must select where to import the audio from"));
        return std::nullopt;
    case ImportFiles:
        if (state.tickedFiles.isEmpty()) {
            refuse(QStringLiteral("You must select at least one file to be imported"));
            return std::nullopt;
        }
        // A single ticked file that ImportRun::linkable rejects refuses the whole page when
        // linking is on.
        if (state.link && !std::all_of(state.tickedFiles.cbegin(), state.tickedFiles.cend(), ImportRun::linkable)) {
            refuse(ImportRun::linkOnlyWav());
            return std::nullopt;
        }
        return HDRefs;
    case RipCD:
        if (state.tickedTracks <= 0) {
            refuse(QStringLiteral("You must select at least one track to be 'ripped'"));
            return std::nullopt;
        }
        return HDRefs;
    case HDRefs:
        // Only sequential numbering needs a first cart; an entry of blanks counts as empty.
        if (state.sequential && state.initialCart.trimmed().isEmpty()) {
            refuse(QStringLiteral("You must enter the first Cart Number to import into"));
            return std::nullopt;
        }
        return AudioFormat;
    case AudioFormat:
        if (state.source == Source::CD && state.leaveFormat) {
            refuse(QStringLiteral("You cannot 'Import the audio in it's current format' when ripping from cd"));
            return std::nullopt;
        }
        // This checks every listed file, not only the ticked ones, and it only warns: for example
        // "show.zip" has the suffix "ZIP", so the message appears but the page still moves on.
        if (state.source == Source::Files && !state.leaveFormat &&
            std::any_of(state.listedFiles.cbegin(), state.listedFiles.cend(),
                        [](const QString& file) { return QFileInfo(file).suffix().toUpper() == QLatin1String("ZIP"); }))
            prompter().message(QStringLiteral("Audio imported from Transport Files cannot be converted and will be "
                                              "left in it's original format"),
                               PromptButtons::Ok, PromptIcon::Information);
        // Any conversion, normalising or loudness change is refused with a link, because the cart
        // would otherwise point at a work file instead of the user's file.
        if (state.link && (!state.leaveFormat || state.normalise || state.loudness)) {
            refuse(ImportRun::noConversionWhenLinking());
            return std::nullopt;
        }
        // Loudness is optional; a set value is refused when ImportLevels::loudnessTarget gives no
        // target for it.
        if (state.loudness && !ImportLevels::loudnessTarget(*state.loudness)) {
            refuse(ImportLevels::loudnessProblem());
            return std::nullopt;
        }
        return Summary;
    case Summary:
        // Any answer but Yes keeps the Summary page, so the run starts only after an explicit Yes.
        if (prompter().message(QStringLiteral("Are you sure you want to import this audio"), PromptButtons::YesNo,
                               PromptIcon::Question) != PromptAnswer::Yes)
            return std::nullopt;
        return Results;
    case Results:
        // The finish page follows a successful run only; after a failed one the page stays.
        return std::nullopt;
    // Pages not listed above simply step to the next index.
    default:
        return from + 1;
    }
}

// ImportFiles and RipCD both return to Choose, and HDRefs returns to whichever of them matches the
// source. Any other page steps back one but never below Welcome: from Welcome, max(Welcome,
// Welcome - 1) stays at Welcome.
int ImportWizardLogic::back(int from, const State& state)
{
    switch (from) {
    case ImportFiles:
    case RipCD: return Choose;
    case HDRefs: return state.source == Source::CD ? RipCD : ImportFiles;
    default: return std::max(int(Welcome), from - 1);
    }
}

QString ImportWizardLogic::welcomeText()
{
    return QStringLiteral("This wizard allows you to import audio from a variety of sources including audio files or "
                          "individual Tracks from a CD.\n\nWhen importing tracks from a CD, this wizard can also "
                          "look-up the title and artist information from an online \"FreeDB\" database (sometimes "
                          "also known as \"CDDB\"");
}

// The wording switches between ripped tracks and imported files; the closing scheduling reminder
// is the same for both.
QString ImportWizardLogic::finishText(bool ripped)
{
    const QString first = ripped ? QStringLiteral("Your tracks have now been ripped into Havrel using the cart numbers given earlier.")
                                 : QStringLiteral("Your files have now been imported into Havrel using the cart numbers given earlier.");
    const QString second =
        ripped ? QStringLiteral("You should now check that they have ripped correctly and the titles and timing information is correct.")
               : QStringLiteral("You should now check that they have imported correctly and the titles and timing information is correct.");
    return first + QStringLiteral("\n\n") + second +
           QStringLiteral("\n\nRemember that you will now need to add these to your Scheduling system if you want "
                          "them to be automatically included in your scheduled Log.");
}

QString ImportWizardLogic::summaryNote()
{
    return QStringLiteral("Note: This Wizard will not overwrite carts that already have audio in them - if the "
                          "destination cart for an item above is no longer empty when the Wizard checks it just prior "
                          "to importing the item, then that item will be skipped and reported in the results.");
}

// Transport (.zip) files appear only under their own entry and "All files", not in "All Audio
// Files".
QString ImportWizardLogic::addFilesFilter()
{
    return QStringLiteral("All Audio Files (*.ogg *.mp2 *.mp3 *.wav *.wma *.flac);;Ogg/Vorbis Files (*.ogg);;"
                          "MPEG 2 Files (*.mp2);;mp3 Files (*.mp3);;Microsoft WAV Files (*.wav);;"
                          "Windows Media Files (*.wma);;FLAC Files (*.flac);;Transport Files (*.zip);;"
                          "All files (*)");
}
