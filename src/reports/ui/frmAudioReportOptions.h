#pragma once

#include <QString>

#include <optional>

class QWidget;

// The cart report's options: what a new cart report looks for. The settings string of the
// choice, or nothing when cancelled.
std::optional<QString> AskCartReportSettings(QWidget* parent, const QString& settings = {});
