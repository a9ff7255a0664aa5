#pragma once

#include <QString>

#include <memory>

class QPrinter;

// The printer the program prints reports on: the one chosen in Printer Setup (a printer by
// name, or a PDF file), else the system's default.
namespace ReportPrinter {

// A printer ready to print on; nothing when there is no printer at all.
std::unique_ptr<QPrinter> programPrinter();
// The printer's name as the user knows it.
QString printerName(const QPrinter& printer);
// Printer Setup: asks which printer to use and keeps the choice. False when cancelled.
bool choosePrinter();

}  // namespace ReportPrinter
