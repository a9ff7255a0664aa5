/*
 * Keeps the Printer Setup choice as two text values under the program's key for the current user,
 * and builds a printer from them. A stored PDF file name is used first; otherwise the stored
 * printer name, falling back to the system default.
 */
#include "reports/ui/ReportPrinter.h"

#include "core/ProgramIdentity.h"
#include "core/Prompter.h"
#include "core/Registry.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace ReportPrinter {

namespace {
const QString kPrinterName = QStringLiteral("ReportPrinter");
const QString kPdfFile = QStringLiteral("ReportPrinterPdfFile");
using ProgramIdentity::kProgramKey;
}  // namespace

std::unique_ptr<QPrinter> programPrinter()
{
    const QString pdf = Registry::readText(Hive::CurrentUser, kProgramKey, kPdfFile);
    // A PDF file name wins over any printer name stored beside it.
    if (!pdf.isEmpty()) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    }
    QPrinterInfo chosen = QPrinterInfo::printerInfo(Registry::readText(Hive::CurrentUser, kProgramKey, kPrinterName));
    // An empty or unknown stored name finds no printer, so the system default is tried.
    if (chosen.isNull())
        chosen = QPrinterInfo::defaultPrinter();
    if (chosen.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(chosen, QPrinter::HighResolution);
}

QString printerName(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
}

bool choosePrinter()
{
    const std::optional<PrintChoice> choice = prompter().print(PrintPrompt{QStringLiteral("Printer Setup"), false});
    if (!choice)
        return false;
    // Both values are written each time, so choosing a printer stores an empty PDF name and the
    // printer name is used again.
    Registry::writeText(Hive::CurrentUser, kProgramKey, kPdfFile, choice->pdfFile);
    Registry::writeText(Hive::CurrentUser, kProgramKey, kPrinterName, choice->printerName);
    return true;
}

}  // namespace ReportPrinter
