/*
 * Connects the formula engine to a grid::Workbook. The nested Context answers the engine's reads
 * (sheets, cell values, formula texts, names, settings) from the workbook and writes results and
 * rewritten formulas back. WorkbookCalculator receives the workbook's change notifications and
 * forwards them to the Engine. The writing_ counter is raised while Context writes into the
 * workbook itself, and it makes those forwarding methods drop the notifications such writes cause,
 * so the engine does not react to its own edits. InstalledCalculator ties a calculator's
 * registration with the workbook to its own lifetime.
 */
#include "grid/calc/workbook_calculator.h"

#include "grid/calc/text.h"
#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"

namespace grid::calc {

namespace {

Value fromCell(const CellValue &v)
{
    switch (v.kind) {
    case ValueKind::Empty: return Value();
    case ValueKind::Number: return Value::number(v.number);
    case ValueKind::Bool: return Value::boolean(v.number != 0);
    case ValueKind::Text: return Value::text(std::string(v.text));
    case ValueKind::Error: {
        ErrorCode code;
        // An error text the table does not know becomes #VALUE!, and a boolean cell is true for
        // any nonzero number.
        return Value::error(parseErrorText(v.text, code) ? code : ErrorCode::Value);
    }
    }
    return Value();
}

} // namespace

class WorkbookCalculator::Context : public calc::Context {
public:
    explicit Context(WorkbookCalculator &owner) : owner_(owner), wb_(owner.wb_) {}

    int findSheet(std::string_view name) const override { return wb_.findSheet(name); }
    std::string sheetName(int sheet) const override
    {
        // An invalid sheet index gives an empty name here and sizes of 1 below.
        return wb_.validSheet(sheet) ? wb_.sheet(sheet).name() : std::string();
    }
    int sheetCount() const override { return wb_.sheetCount(); }
    int32_t columnCount(int sheet) const override { return wb_.validSheet(sheet) ? wb_.sheet(sheet).colCount() : 1; }
    int32_t rowCount(int sheet) const override { return wb_.validSheet(sheet) ? wb_.sheet(sheet).rowCount() : 1; }

    // Texts the workbook reads as numbers for the cell's type are numbers.
    Value convert(const CellValue &v, int sheet, int32_t col, int32_t row) const
    {
        if (v.kind == ValueKind::Text) {
            double d;
            if (wb_.numberAt(sheet, col, row, d))
                return Value::number(d);
        }
        return fromCell(v);
    }

    Value cellValue(int sheet, int32_t col, int32_t row) const override
    {
        // Addresses outside the sheet or the grid limits read as empty and never reach the
        // workbook.
        if (!wb_.validSheet(sheet) || col < 0 || row < 0 || col >= grid::kMaxColumns || row >= grid::kMaxRows)
            return Value();
        return convert(wb_.value(sheet, col, row), sheet, col, row);
    }

    void forEachUsedCell(int sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2,
                         CellVisitor visit) const override
    {
        if (!wb_.validSheet(sheet))
            return;
        const Sheet &sh = wb_.sheet(sheet);
        // The requested area is clamped to the grid, so negative or oversized bounds become valid;
        // an area left empty visits nothing.
        const Rect area{std::max(c1, 0), std::max(r1, 0), std::min(c2, grid::kMaxColumns - 1),
                        std::min(r2, grid::kMaxRows - 1)};
        if (area.empty())
            return;
        bool going = true;
        sh.forEachCell(area, [&](int col, int row, const Cell &cell) {
            // Once the visitor returns false the sheet walk may still go on, but no further cells
            // are reported.
            if (!going)
                return;
            // Formula cells are reported with an empty value and hasFormula set; their stored
            // result is not passed on.
            const bool hasFormula = cell.hasExtras() && !sh.formulaOf(col, row, cell).empty();
            const Value v = hasFormula ? Value() : convert(cell.value(), sheet, col, row);
            going = visit(col, row, v, hasFormula);
        });
    }

    bool formula(int sheet, int32_t col, int32_t row, std::string &text) const override
    {
        if (!wb_.validSheet(sheet) || col < 0 || row < 0)
            return false;
        const std::string_view f = wb_.formula(sheet, col, row);
        if (f.empty())
            return false;
        text.assign(f);
        return true;
    }

    void forEachFormula(FunctionRef<void(int, int32_t, int32_t, std::string_view)> visit) const override
    {
        for (int s = 0; s < wb_.sheetCount(); ++s) {
            // Formulas live in each sheet's extras map under a packed key that keyCol and keyRow
            // split apart; entries without formula text are skipped.
            for (const auto &[key, extras] : wb_.sheet(s).extrasMap()) {
                if (!extras.formula.empty())
                    visit(s, Sheet::keyCol(key), Sheet::keyRow(key), extras.formula);
            }
        }
    }

    void setResult(int sheet, int32_t col, int32_t row, const Value &v) override
    {
        CellValue cv;
        switch (v.type()) {
        // An empty result is stored as the number 0.
        case Value::Type::Empty: cv = CellValue::ofNumber(0); break;
        case Value::Type::Number: cv = CellValue::ofNumber(v.asNumber()); break;
        case Value::Type::Bool: cv = CellValue::ofBool(v.asBool()); break;
        case Value::Type::Text: cv = CellValue::ofText(v.asText()); break;
        case Value::Type::Error: cv = CellValue::ofError(errorText(v.asError())); break;
        }
        wb_.setFormulaResult(sheet, col, row, cv);
    }

    void setFormulaText(int sheet, int32_t col, int32_t row, std::string_view text) override
    {
        // A counter rather than a flag stays raised through nested writes; while it is nonzero,
        // every change notification that reaches WorkbookCalculator is dropped.
        ++owner_.writing_;
        wb_.setFormula(sheet, Rect::cell(col, row), text);
        --owner_.writing_;
    }

    bool nameValue(std::string_view name, std::string &text) const override
    {
        // An empty value text counts as an undefined name.
        text = wb_.nameValue(name);
        return !text.empty();
    }

    void forEachName(FunctionRef<void(std::string_view, std::string_view)> visit) const override
    {
        for (const auto &[name, value] : wb_.names())
            visit(name, value);
    }

    void setNameValue(std::string_view name, std::string_view text) override
    {
        ++owner_.writing_;
        wb_.setName(name, text);
        --owner_.writing_;
    }

    // The setting is read on each call, so a change to it takes effect without rebuilding the
    // engine.
    bool autoRecalc() const override { return wb_.setting(member::AutoRecalc).toBool(); }

private:
    WorkbookCalculator &owner_;
    grid::Workbook &wb_;
};

WorkbookCalculator::WorkbookCalculator(grid::Workbook &workbook, EngineOptions options)
    : wb_(workbook), ctx_(std::make_unique<Context>(*this))
{
    // Separators and currency come from the workbook's locale and replace those in options; month
    // and day names stay as the caller passed them. ctx_ is created in the initializer list
    // because the Engine is given *ctx_.
    options.locale.decimal = workbook.locale().decimalSep;
    options.locale.thousands = workbook.locale().thousandSep;
    options.locale.currency = workbook.locale().currencySymbol;
    options.locale.currencyAfter = workbook.locale().currencyAfter;
    engine_ = std::make_unique<Engine>(*ctx_, std::move(options));
}

// Defined here, where Context is a complete type, so the unique_ptr members can destroy it.
WorkbookCalculator::~WorkbookCalculator() = default;

std::string WorkbookCalculator::translate(std::string_view formula, int dCol, int dRow) const
{
    return engine_->translate(formula, dCol, dRow);
}

bool WorkbookCalculator::normalize(int sheet, std::string_view text, std::string &stored, std::string &error)
{
    return engine_->normalize(sheet, text, stored, error);
}

void WorkbookCalculator::cellChanged(int sheet, int col, int row)
{
    // Each notification reaches the engine only while Context is not in the middle of writing to
    // the workbook.
    if (!writing_)
        engine_->cellChanged(sheet, col, row);
}

void WorkbookCalculator::blockChanged(int sheet, int col1, int row1, int col2, int row2)
{
    if (!writing_)
        engine_->blockChanged(sheet, col1, row1, col2, row2);
}

void WorkbookCalculator::inserted(int sheet, Axis axis, int at, int count)
{
    // The workbook's Axis is mapped onto the engine's own enum.
    if (!writing_)
        engine_->inserted(sheet, axis == Axis::Rows ? calc::Axis::Rows : calc::Axis::Columns, at, count);
}

void WorkbookCalculator::deleted(int sheet, Axis axis, int at, int count)
{
    if (!writing_)
        engine_->deleted(sheet, axis == Axis::Rows ? calc::Axis::Rows : calc::Axis::Columns, at, count);
}

void WorkbookCalculator::moved(int sheet, int col1, int row1, int col2, int row2, int destCol, int destRow)
{
    if (!writing_)
        engine_->moved(sheet, col1, row1, col2, row2, destCol, destRow);
}

void WorkbookCalculator::sheetsChanged(const std::vector<int> &oldToNew)
{
    if (!writing_)
        engine_->sheetsChanged(oldToNew);
}

void WorkbookCalculator::sheetRenamed(int sheet, std::string_view oldName, std::string_view)
{
    // Only the old name is passed on to the engine.
    if (!writing_)
        engine_->sheetRenamed(sheet, oldName);
}

void WorkbookCalculator::nameChanged(std::string_view name)
{
    if (!writing_)
        engine_->nameChanged(name);
}

void WorkbookCalculator::recalculateAll()
{
    if (!writing_)
        engine_->recalculateAll();
}

void WorkbookCalculator::recalculateCell(int sheet, int col, int row)
{
    if (!writing_)
        engine_->recalculateCell(sheet, col, row);
}

void WorkbookCalculator::reset()
{
    if (!writing_)
        engine_->reset();
}

InstalledCalculator::InstalledCalculator(grid::Workbook &workbook, EngineOptions options)
    : wb_(workbook), calc_(workbook, std::move(options))
{
    // The calculator is installed as soon as it is constructed.
    wb_.setCalculator(&calc_);
}

InstalledCalculator::~InstalledCalculator()
{
    // It is uninstalled only if it is still the installed one, so any calculator installed since
    // then stays in place.
    if (wb_.calculator() == &calc_)
        wb_.setCalculator(nullptr);
}

} // namespace grid::calc
