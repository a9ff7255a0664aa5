/*
 * Serves the quick record and stop recording requests and keeps at most one recorder window,
 * reached through a weak pointer that both request handlers share. At registration, when the
 * station's components and database are all present, the recordings that an earlier run on this
 * host left unfinished are finished into their carts. A quick record request checks the station,
 * refuses while a take is going, prepares the take and the encoder settings, and only then opens
 * the window if needed and starts recording from the window's input. The window owns the store,
 * the input and the recorder, reports takes that ended unkept with an error, and passes recorder
 * events on to the cart players.
 */
#include "players/ui/RecorderWindows.h"

#include "core/ErrorReport.h"
#include "core/Prompter.h"
#include "components/AudioSettings.h"
#include "components/CartStore.h"
#include "components/DirectoryInterface.h"
#include "components/FeatureRequests.h"
#include "components/HavrelComponents.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutInterface.h"
#include "components/RereduridInterface.h"
#include "components/StationAudioFormat.h"
#include "components/ui/WorkspaceHost.h"
#include "components/audio/AudioInput.h"
#include "players/QuickRecord.h"
#include "players/Recorder.h"
#include "players/ui/ctlRecorder.h"
#include "players/ui/frmPlayers.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSysInfo>
#include <QVBoxLayout>

#include <memory>

namespace RecorderWindows {

namespace {

const QString kWindowKind = QStringLiteral("Recorder");

// The input the Audio Settings name for the recorder; empty: the system's default.
QString recorderInput(WorkspaceHost& host)
{
    const AudioSettings* settings = host.components().audioSettings.get();
    // Without an Audio Settings component the recorder also gets the empty name, so it records
    // from the default input.
    return settings ? settings->recorderInput() : QString();
}

// The recorder's window: it owns the recorder, the input it records from and the store it
// records into. Closing it (the user, or the program closing) ends a take as Stop does, so
// what was recorded is kept.
class RecorderWindow : public QWidget {
public:
    // Members are built in their declared order, store, input and then recorder, and the recorder
    // is given the store, so that order must stay as it is.
    explicit RecorderWindow(WorkspaceHost& host)
        : m_store(*host.components().reredurid, *host.components().playoutAudio),
          m_input(createAudioInput(recorderInput(host), this)),
          m_recorder(m_store, host.components().directory.get(), this)
    {
        setObjectName(QStringLiteral("frmRecorder"));
        setWindowTitle(QStringLiteral("Recorder"));
        control = new ctlRecorder(m_recorder, this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(control);
        // Only a take that ended unkept and left error text is reported; a kept take, or an unkept
        // one with no error text, says nothing here.
        connect(&m_recorder, &Recorder::ended, this, [this](int cart, bool kept) {
            if (!kept && !m_recorder.errorText().isEmpty())
                brGeneral::ErrorText(QStringLiteral("recording into cart ") + QString::number(cart), m_recorder.errorText());
        });
        // The recorder's events reach the players object (its lines are player 0's).
        connect(&m_recorder, &Recorder::recorderEvent, this, [&host](int code) {
            // If nothing serves CartPlayers, the event is dropped. Otherwise it goes out as a
            // request with the event code in its id.
            if (!host.requests().has(Feature::CartPlayers))
                return;
            FeatureRequest request{Feature::CartPlayers, frmPlayers::RecorderEventAction};
            request.id = code;
            host.requests().request(request);
        });
    }
    // A take still going when the window goes (the program closing) is kept, but by then
    // the players may be gone: nothing is reported to them.
    ~RecorderWindow() override { disconnect(&m_recorder, nullptr, this, nullptr); }

    Recorder& recorder() { return m_recorder; }
    AudioInput* input() { return m_input.get(); }
    ctlRecorder* control = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        m_recorder.stop();
        QWidget::closeEvent(event);
    }

private:
    CartStore m_store;
    std::unique_ptr<AudioInput> m_input;
    Recorder m_recorder;
};

// The result is true only when all four components exist and playout has a station database. Every
// path that records, or finishes left recordings, dereferences these components, so each checks
// this first.
bool hasStation(WorkspaceHost& host)
{
    const HavrelComponents& c = host.components();
    return c.reredurid && c.playoutAudio && c.playoutGeneral && c.directory &&
           c.playoutAudio->playout().hasStationDatabase();
}

// The recorder's window, opened when it is not; null when the program holds its maximum
// of windows.
RecorderWindow* recorderWindow(WorkspaceHost& host, QPointer<RecorderWindow>& window)
{
    // The QPointer turns null once the window is destroyed, so a closed window is built again on
    // the next request.
    if (window)
        return window;
    RecorderWindow* made = nullptr;
    // openChildWindow runs the factory, and made is set through the captured reference. The window
    // is sized to at least 420 by 140.
    QMdiSubWindow* frame = host.openChildWindow(kWindowKind, [&host, &made] {
        made = new RecorderWindow(host);
        made->resize(made->sizeHint().expandedTo(QSize(420, 140)));
        return made;
    });
    // Nothing is stored in window, so the next request tries to open the window again.
    if (!frame)
        return nullptr;
    window = made;
    // The window's Quick Record button raises the same request as the command, so it passes
    // through quickRecord and all its checks.
    QObject::connect(made->control, &ctlRecorder::quickRecordRequested, host.hostWindow(),
                     [&host] { host.requests().request(Feature::QuickRecord); });
    return made;
}

// The checks run in a fixed order: station, a take already going, the take, the encoder settings.
// The window is opened only after all of them pass, so a refused request never opens one.
void quickRecord(WorkspaceHost& host, QPointer<RecorderWindow>& window, const FeatureRequest& request)
{
    if (!hasStation(host))
        return;
    // Only one take runs at a time. While a take is going, the user is told which cart it records
    // into, and nothing else happens.
    if (window && window->recorder().isActive()) {
        prompter().message(QStringLiteral("The recorder is already recording into cart ") + QString::number(window->recorder().cart()),
                           PromptButtons::Ok, PromptIcon::Exclamation);
        return;
    }
    HavrelComponents& c = host.components();
    // A cart of zero or less becomes empty text, which leaves the choice of cart to
    // QuickRecord::Prepare. A cart of 1234 becomes "1234".
    const QString cartText = request.cart > 0 ? QString::number(request.cart) : QString();
    const std::optional<Recorder::Take> take =
        QuickRecord::Prepare(cartText, QuickRecord::Sources{*c.directory, *c.playoutAudio, *c.playoutGeneral, QSysInfo::machineHostName()});
    if (!take)
        return;
    // The station's recording format is turned into encoder settings before the window opens, so a
    // format that cannot be written gives an error and no window.
    const std::optional<AudioCodec::EncoderSettings> settings = Recorder::encoderSettings(c.playoutGeneral->recordingFormat());
    if (!settings) {
        brGeneral::ErrorText(QStringLiteral("starting the recorder"), QStringLiteral("the station's recording format cannot be written"));
        return;
    }
    RecorderWindow* recorder = recorderWindow(host, window);
    // A null recorder means no window could be opened. In that case nothing is started and no
    // error is shown here.
    if (recorder && !recorder->recorder().start(*take, *settings, recorder->input()))
        brGeneral::ErrorText(QStringLiteral("starting the recorder"), recorder->recorder().errorText());
}

}  // namespace

// The store is built here only to finish left recordings and is gone when Register returns. The
// handlers share the window pointer through the shared_ptr they capture, so it outlives this call.
void Register(WorkspaceHost& host)
{
    if (hasStation(host)) {
        CartStore store(*host.components().reredurid, *host.components().playoutAudio);
        Recorder::finishLeftRecordings(store, QSysInfo::machineHostName());
    }
    auto window = std::make_shared<QPointer<RecorderWindow>>();
    host.requests().setHandler(Feature::QuickRecord, [&host, window](const FeatureRequest& request) { quickRecord(host, *window, request); });
    // When there is no window, there is no take to stop, and the request does nothing.
    host.requests().setHandler(Feature::StopRecording, [window](const FeatureRequest&) {
        if (*window)
            (*window)->recorder().stop();
    });
}

}  // namespace RecorderWindows
