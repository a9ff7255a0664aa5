#pragma once

#include "components/CartRecord.h"
#include "reports/CopyrightPlayFile.h"
#include "reports/CopyrightReportModel.h"
#include "reports/CopyrightReportSettings.h"
#include "reports/PlaySearch.h"

#include <QHash>
#include <QMap>
#include <QObject>

#include <functional>
#include <optional>

class PlayoutInterface;

// The copyright report's search and list apart from its window: it checks the cart range
// and period, searches the play logs on a worker (PlaySearch), keeps each play found in the
// plays file and counts each cart's plays, and fills the list per play or collated (one
// row per cart, in ascending cart order) when the search ends, finished or stopped.
//
// A second run while one is running is ignored. Every way a run ends, refused or not,
// leaves the report idle (runningChanged(false)). A search that fails lists nothing: what it
// found before failing is not the period's plays.
class CopyrightReport : public QObject {
    Q_OBJECT
public:
    explicit CopyrightReport(QObject* parent = nullptr);
    ~CopyrightReport() override;

    bool setStation(const PlayoutInterface& playout);
    void setStationFile(const QString& file) { m_search.setStationFile(file); }
    CopyrightReportModel& model() { return m_model; }
    const CopyrightPlayFile& playFile() const { return m_plays; }

    // The message refusing a period, or empty.
    static QString periodRefusal(const CopyrightReportSettings& settings);

    // Starts a search; false when refused (the message was shown) or one is running.
    bool run(const CopyrightReportSettings& settings);
    // Stops a running search; the rows found so far are listed.
    void stop();
    bool isRunning() const { return m_running; }
    // Re-fills the rows of carts whose details changed (the cart editor saved them) from
    // their details as they are now; edited counts and removed rows stay.
    void updateCarts(const QList<int>& carts, const std::function<std::optional<CartRecord>(int)>& lookUp);
    static PlayedCart playedCartOf(const CartRecord& record);

    // Removes the plays file (the window closes). False when it could not be deleted.
    bool close();

Q_SIGNALS:
    void runningChanged(bool running);
    void statusChanged(const QString& text);
    void progressChanged(double percent);
    // A search has ended and its rows are listed.
    void listed(int rows);
    // A search has failed (the message was reported through ErrorText): the list is empty.
    void failed(const QString& message);

private:
    void takeBatch(const PlayBatch& batch);
    void listRows();
    void failRun(const QString& message);
    void endRun();

    PlaySearch m_search;
    CopyrightPlayFile m_plays;
    CopyrightReportModel m_model{m_plays};
    // Plays of each cart found; only the carts met, so a high cart number costs nothing.
    // Put in cart order once, when the list is made.
    QHash<int, int> m_counts;
    QList<CopyrightReportModel::Row> m_found;
    bool m_collate = false;
    bool m_running = false;
    int m_lastDay = -1;
};
