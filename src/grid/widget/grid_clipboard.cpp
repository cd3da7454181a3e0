// The grid's clipboard commands (members 466, 467, 468 and their keys): copy
// puts a block on the system clipboard in both formats of
// grid/clipboard/clipboard_format.h; paste takes our own format when it is
// there, else text, and writes only what the write gate lets through.
#include "grid/widget/TGridControl.h"

#include "grid/clipboard/clipboard_format.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <optional>

namespace grid::widget {

// Copy is refused while the workbook's EditCommandsOff setting is on; otherwise the normalized
// selection block goes onto one QMimeData as tab-separated text and as the native byte format, so
// a later paste can prefer the native copy and other programs still get text.
bool TGridControl::copySelection()
{
    if (workbook().setting(member::EditCommandsOff).toBool())
        return false;
    Rect b = normalized(selectionBlock());
    auto *mime = new QMimeData;
    mime->setText(clip::toTsv(workbook(), sheetIndex(), b));
    mime->setData(QString::fromLatin1(clip::kNativeMime), clip::toNative(clip::capture(workbook(), sheetIndex(), b)));
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

bool TGridControl::cutSelection()
{
    // A refused copy leaves the cells untouched, and the UndoStep makes the clear a single undo
    // step.
    if (!copySelection())
        return false;
    Workbook::UndoStep step(workbook());
    userClear(normalized(selectionBlock()));
    return true;
}

bool TGridControl::pasteAtSelection()
{
    if (workbook().setting(member::EditCommandsOff).toBool())
        return false;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return false;
    // One step for the whole paste, whatever it writes cell by cell.
    Workbook::UndoStep step(workbook());
    Rect target = sheet().usedPart(normalized(selectionBlock()));
    const QString native = QString::fromLatin1(clip::kNativeMime);
    // pasteNative returns false both on bytes it cannot decode and when it wrote no cell, so in
    // either case the paste falls back to the text format.
    if (mime->hasFormat(native) && pasteNative(mime->data(native), target))
        return true;
    if (mime->hasText())
        return pasteText(mime->text(), target);
    return false;
}

bool TGridControl::pasteNative(const QByteArray &bytes, const Rect &target)
{
    std::string err;
    // A failed decode yields no block, and the paste is not done from this format.
    std::optional<clip::ClipBlock> blk = clip::fromNative(bytes, &err);
    if (!blk)
        return false;
    Workbook &wb = workbook();
    const int s = sheetIndex();
    const bool guard = protectedBook();
    const CellPos last{navigator().lastCol(), navigator().lastRow()};
    const StyleEntry unlocked(member::Locked, Variant(false));
    // A single copied cell fills a larger selected block.
    const bool fill = blk->cols == 1 && blk->rows == 1 && (target.width() > 1 || target.height() > 1);
    // For example, one copied cell and a selected block 3 wide and 2 high give cols 3 and rows 2,
    // and all six cells take at[0].
    const int cols = fill ? target.width() : blk->cols;
    const int rows = fill ? target.height() : blk->rows;
    // The vector indexes the block's cells by row and column: for a block 2 columns wide, the cell
    // at dr 1, dc 1 sits at 1*2+1 = 3. A position that holds no cell stays null and is written as
    // an empty value with no style.
    std::vector<const clip::ClipCell *> at(size_t(blk->cols) * size_t(blk->rows), nullptr);
    for (const clip::ClipCell &c : blk->cells)
        at[size_t(c.dr) * size_t(blk->cols) + size_t(c.dc)] = &c;
    bool any = false;
    {
        Workbook::Batch batch(wb);
        for (int dr = 0; dr < rows; ++dr)
            for (int dc = 0; dc < cols; ++dc) {
                const int c = target.col1 + dc, r = target.row1 + dr;
                // Cells past the navigator's last column or row, or refused by the write gate, are
                // skipped one by one, while the rest of the block is still written.
                if (c > last.col || r > last.row || !gate_.canWrite(c, r))
                    continue;
                const clip::ClipCell *src = fill ? at[0] : at[size_t(dr) * size_t(blk->cols) + size_t(dc)];
                StyleEntries style = src ? src->style : StyleEntries{};
                if (guard) {
                    // The lock state of a cell is the form's, not the clipboard's.
                    std::erase_if(style, [](const StyleEntry &e) { return e.first == member::Locked; });
                    style.push_back(unlocked);
                }
                // This is read before setCellRaw, so a formula already on the target is cleared
                // when the source cell has none.
                const bool hadFormula = !wb.formula(s, c, r).empty();
                wb.setCellRaw(s, c, r, src ? src->value() : CellValue{}, wb.styles().intern(std::move(style)));
                std::string formula = src ? src->formula : std::string();
                // Relative references move with the copy, as in any spreadsheet.
                if (!formula.empty() && blk->originCol >= 0 && wb.calculator())
                    formula = wb.calculator()->translate(formula, c - (blk->originCol + src->dc),
                                                         r - (blk->originRow + src->dr));
                if (hadFormula || !formula.empty())
                    wb.setFormula(s, Rect::cell(c, r), formula);
                any = true;
            }
        // Merges are skipped when the book is protected or when filling. Each one is added only
        // when its far corner lies within the last column and row.
        if (!guard && !fill)
            for (const Rect &m : blk->merges) {
                Rect t{target.col1 + m.col1, target.row1 + m.row1, target.col1 + m.col2, target.row1 + m.row2};
                if (t.col2 <= last.col && t.row2 <= last.row)
                    wb.addMerge(s, t);
            }
    }
    if (any)
        wb.setModified(true);
    return any;
}

bool TGridControl::pasteText(const QString &text, const Rect &target)
{
    std::vector<QStringList> rows = clip::parseTsv(text);
    if (rows.empty())
        return false;
    Workbook &wb = workbook();
    const CellPos last{navigator().lastCol(), navigator().lastRow()};
    const bool fill = rows.size() == 1 && rows[0].size() == 1 && (target.width() > 1 || target.height() > 1);
    bool any = false;
    // Texts a cell's type refuses leave that cell as it was; the first
    // reason is shown once the paste is done.
    QString firstRefusal;
    // Each text goes through userWriteText, which applies the cell's own checks, and only the
    // first refusal message is kept.
    auto write = [&](int c, int r, const QString &t) {
        QString err;
        const bool ok = userWriteText(c, r, t, &err);
        if (!ok && firstRefusal.isEmpty())
            firstRefusal = err;
        return ok;
    };
    std::optional<Workbook::Batch> batch;
    // A single text into a single cell is written without a batch.
    if (fill || rows.size() > 1 || rows[0].size() > 1)
        batch.emplace(wb);
    if (fill) {
        for (int r = target.row1; r <= target.row2; ++r)
            for (int c = target.col1; c <= target.col2; ++c)
                any |= write(c, r, rows[0][0]);
    } else {
        for (size_t i = 0; i < rows.size(); ++i)
            for (qsizetype j = 0; j < rows[i].size(); ++j) {
                const int c = target.col1 + int(j), r = target.row1 + int(i);
                if (c <= last.col && r <= last.row)
                    any |= write(c, r, rows[i][j]);
            }
    }
    // The batch ends before the refusal is reported, so the message comes after all writes.
    batch.reset();
    reportRefusal(firstRefusal);
    if (any)
        wb.setModified(true);
    return any;
}

} // namespace grid::widget
