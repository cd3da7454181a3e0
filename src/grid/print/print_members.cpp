/*
 * Registers the grid's page-count and print handlers. The page count can only be read; it builds a
 * PagePainter for the addressed sheet and asks it for the count. Printing picks dialog or no
 * dialog from the sheet's print type setting and the call's first argument. It then sets up a
 * QPrinter and hands the sheet to printSheet with the chosen page range, installing the owner-draw
 * callback on the page painter before it paints.
 */
#include "grid/print/print_members.h"

#include "grid/print/page_painter.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace grid::print {

namespace {

Variant pageCountMember(GridControl &grid, DispatchCall::Kind kind, std::span<Variant>)
{
    // Any call other than a read throws, so an attempt to set the count is reported rather than
    // ignored.
    if (kind != DispatchCall::Kind::Get)
        throw DispatchError(memberLabel(member::PageCount) + ": read only");
    const int sheet = grid.addressedSheet();
    // An invalid addressed sheet counts as zero pages instead of throwing.
    if (!grid.workbook().validSheet(sheet))
        return Variant(0);
    return Variant(PagePainter(grid.workbook(), sheet).pageCount());
}

Variant printMember(GridControl &grid, std::span<Variant> args, const OwnerDraw &ownerDraw)
{
    const Workbook &wb = grid.workbook();
    const int sheet = grid.addressedSheet();
    // An invalid sheet gives 0, so the call's argument decides; setting 1 or 2 overrides the
    // argument, e.g. argument 1 with setting 1 prints with no dialog.
    const int how = int(wb.validSheet(sheet) ? wb.sheetSetting(sheet, member::PrintType).toInt() : 0);
    bool dialog = !args.empty() && args[0].toInt() == 1;
    if (how == 1)
        dialog = false;
    else if (how == 2)
        dialog = true;

    QPrinter printer(QPrinter::HighResolution);
    if (dialog) {
        // A dialog needs a widget application; without one there is no one to ask.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return Variant(false);
        QPrintDialog dlg(&printer, QApplication::activeWindow());
        dlg.setWindowTitle(QStringLiteral("Печать"));
        if (dlg.exec() != QDialog::Accepted)
            return Variant(false);
    } else if (QPrinterInfo::availablePrinters().isEmpty()) {
        return Variant(false);
    }
    // Both stay 0 unless the dialog chose a page range.
    const int from = printer.printRange() == QPrinter::PageRange ? printer.fromPage() : 0;
    const int to = printer.printRange() == QPrinter::PageRange ? printer.toPage() : 0;
    return Variant(printSheet(wb, sheet, printer, nullptr, from, to,
                              [&](PagePainter &pages) { pages.setOwnerDraw(ownerDraw); }));
}

} // namespace

void installPrintMembers(GridControl &grid, OwnerDraw ownerDraw)
{
    grid.setHandler(member::PageCount, pageCountMember);
    // The callback is moved into the handler and lives as long as it does; the call kind is
    // ignored, so any call to the print member prints.
    grid.setHandler(member::Print, [ownerDraw = std::move(ownerDraw)](GridControl &g, DispatchCall::Kind,
                                                                      std::span<Variant> args) {
        return printMember(g, args, ownerDraw);
    });
}

} // namespace grid::print
