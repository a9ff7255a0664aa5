#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// The windows and services the main window, the reports and the browser ask for. Each is
// served by the handler its window registers when it is built into the program; a request
// nobody serves yet is reported as not available and does nothing else.
enum class Feature {
    ImportWizard,
    CartReport,
    PlayLogReport,
    CopyrightReport,
    ContactWindow,
    WebsiteWindow,
    AudioBrowser,
    Pad,
    WebBrowser,
    SupportFile,
    DirectoryHistory,
    TipOfTheDay,
    DocumentViewer,
    CartEditor,
    CartPlayers,
    QuickRecord,
    StopRecording,
    PrinterSetup,
};

struct FeatureRequest {
    FeatureRequest() = default;
    explicit FeatureRequest(Feature f, QString what = {}) : feature(f), action(std::move(what)) {}

    Feature feature = Feature::ImportWizard;
    // What to do, where a feature does several things ("new", "custom", "saved",
    // "cd", "files", "play", "cue").
    QString action;
    int cart = 0;
    QList<int> carts;
    int id = 0;
    QString name;
    QString settings;
    QString path;
    // For a window asked to choose a cart (the audio browser pointed at 'cart'): called
    // once with the chosen cart, 0 for none, when the window is hidden, closed or gone.
    std::function<void(int cart)> answer;
};

class FeatureRequests {
public:
    using Handler = std::function<void(const FeatureRequest&)>;

    // The text shown for a feature that is not available yet.
    static QString nameOf(Feature feature);

    void setHandler(Feature feature, Handler handler);
    bool has(Feature feature) const;
    // Hands the request to its handler. False when none is registered: the reporter is
    // given "<name> is not available yet".
    bool request(const FeatureRequest& request) const;
    bool request(Feature feature) const { return request(FeatureRequest{feature}); }

    void setUnavailableReporter(std::function<void(const QString&)> reporter) { m_unavailable = std::move(reporter); }

private:
    QHash<int, Handler> m_handlers;
    std::function<void(const QString&)> m_unavailable;
};
