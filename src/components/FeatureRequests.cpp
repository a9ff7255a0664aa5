/*
 * Maps each Feature to the handler its window registered, keyed in a hash by the enum's int value.
 * A request with no handler becomes a log line and, when a reporter is set, a report through it.
 */
#include "components/FeatureRequests.h"

#include "core/DiagnosticLog.h"

QString FeatureRequests::nameOf(Feature feature)
{
    switch (feature) {
    case Feature::ImportWizard:
        return QStringLiteral("The Import Wizard");
    case Feature::CartReport:
        return QStringLiteral("The Cart Report");
    case Feature::PlayLogReport:
        return QStringLiteral("The Play Logs Report");
    case Feature::CopyrightReport:
        return QStringLiteral("The Copyright Report");
    case Feature::ContactWindow:
        return QStringLiteral("The Contact window");
    case Feature::WebsiteWindow:
        return QStringLiteral("The Website window");
    case Feature::AudioBrowser:
        return QStringLiteral("The Audio Browser");
    case Feature::Pad:
        return QStringLiteral("The Pad");
    case Feature::WebBrowser:
        return QStringLiteral("The Web Browser");
    case Feature::SupportFile:
        return QStringLiteral("The Support File");
    case Feature::DirectoryHistory:
        return QStringLiteral("The Directory History Log");
    case Feature::TipOfTheDay:
        return QStringLiteral("The Tip of the Day");
    case Feature::DocumentViewer:
        return QStringLiteral("The Document Viewer");
    case Feature::CartEditor:
        return QStringLiteral("The Cart Editor");
    case Feature::CartPlayers:
        return QStringLiteral("The Cart Players");
    // Both recording features share one name, so either reports "Recording is not available yet".
    case Feature::QuickRecord:
    case Feature::StopRecording:
        return QStringLiteral("Recording");
    case Feature::PrinterSetup:
        return QStringLiteral("Printer Setup");
    }
    // Reached only for a value outside the enum's named cases, such as one cast from an int.
    return QStringLiteral("This feature");
}

void FeatureRequests::setHandler(Feature feature, Handler handler)
{
    // An empty handler removes the registration, so has() and request() treat the feature as
    // unserved again; a second handler replaces the first.
    if (handler)
        m_handlers.insert(int(feature), std::move(handler));
    else
        m_handlers.remove(int(feature));
}

bool FeatureRequests::has(Feature feature) const { return m_handlers.contains(int(feature)); }

bool FeatureRequests::request(const FeatureRequest& request) const
{
    const auto handler = m_handlers.constFind(int(request.feature));
    if (handler == m_handlers.constEnd()) {
        const QString text = nameOf(request.feature) + QStringLiteral(" is not available yet");
        // The text is logged whether or not a reporter is set.
        brGeneral::WriteDebugLine(text);
        if (m_unavailable)
            m_unavailable(text);
        return false;
    }
    (*handler)(request);
    return true;
}
