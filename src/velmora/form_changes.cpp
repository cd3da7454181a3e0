/*
 * Decides whether form field values differ from a remembered snapshot. The constructor registers a
 * Listener on the workbook, which turns cell and sheet notifications into contentChanged. values()
 * reads every field of every form as one flat list of strings, while a TKeepAddressing restores
 * what the grid addressed. MarkClean stores that list, and IsModified compares a fresh one with
 * it, so the sheet passed in must outlive this object because the destructor unregisters through
 * it.
 */
#include "velmora/form_changes.h"

#include "grid/core/change_listener.h"
#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"

namespace velmora {

namespace m = grid::member;

// FGrid is initialised before FAddress reads from it, which needs FGrid declared first in the
// class.
TKeepAddressing::TKeepAddressing(ss::TSpreadSheet &sheet) : FGrid(sheet.engine()), FAddress(FGrid.address()) {}

TKeepAddressing::~TKeepAddressing()
{
    // Failures are caught here because an exception leaving a destructor during unwinding would
    // end the program.
    try {
        FGrid.setProperty(m::AddressedSheet, FAddress.sheet);
        FGrid.setProperty(m::Col, FAddress.col);
        FGrid.setProperty(m::Row, FAddress.row);
        FGrid.setProperty(m::Col2, FAddress.col2);
        FGrid.setProperty(m::Row2, FAddress.row2);
        FGrid.setProperty(m::BlockMode, FAddress.block);
    } catch (const std::exception &) {
        // A sheet removed meanwhile: the grid keeps what it addresses now.
    }
}

// Hears the engine's change notifications and passes on the ones that may
// have changed a value.
class TFormChanges::Listener : public grid::ChangeListener {
public:
    explicit Listener(TFormChanges *owner) : FOwner(owner) {}
    // Only cell and sheet changes can alter a field value; the other notifications are ignored.
    void cellsChanged(int, const grid::Rect &) override { emit FOwner->contentChanged(); }
    void structureChanged(int) override {}
    void sheetsChanged() override { emit FOwner->contentChanged(); }
    void settingsChanged() override {}
    void activeSheetChanged(int) override {}
    void activeCellChanged(int, int, int) override {}
    void selectionChanged(int) override {}
    void redrawChanged(bool) override {}

private:
    TFormChanges *FOwner;
};

TFormChanges::TFormChanges(ss::TSpreadSheetForms *sheet, QObject *parent)
    : QObject(parent), FSheet(sheet), FListener(std::make_unique<Listener>(this))
{
    FSheet->engine().workbook().addListener(FListener.get());
}

TFormChanges::~TFormChanges() { FSheet->engine().workbook().removeListener(FListener.get()); }

std::vector<std::string> TFormChanges::values() const
{
    std::vector<std::string> out;
    // Without forms the list is empty, so MarkClean followed by IsModified gives false.
    if (!FSheet->HasForms())
        return out;
    const TKeepAddressing keep(*FSheet);
    ss::TssForms *forms = FSheet->Forms();
    for (int i = 0; i < forms->Count(); ++i) {
        ss::TssFormFields *fields = forms->Form(i)->Fields();
        for (int j = 0; j < fields->Count(); ++j) {
            // A field whose form lies on a missing sheet has no value to lose.
            try {
                out.push_back(fields->Field(j)->Value().toString());
            } catch (const std::exception &) {
                // An empty entry keeps later fields at the same index, so they are still compared
                // with their own clean values.
                out.emplace_back();
            }
        }
    }
    return out;
}

void TFormChanges::MarkClean() { FClean = values(); }

// Lists of different length also count as modified. Before any MarkClean, FClean is empty, so any
// form with fields reports modified. Example: clean {"a",""}, now {"a","x"} gives true; deleting
// the "x" again gives false.
bool TFormChanges::IsModified() const { return values() != FClean; }

} // namespace velmora
