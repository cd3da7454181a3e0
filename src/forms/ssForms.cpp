/*
 * Turns the form model into a working object tree and stream format: collections own their items
 * through a raw pointer vector that each item joins in its constructor and leaves in its
 * destructor, and every form-model collection and item class is made through
 * TSpreadSheetForms::GetFormObjectClass. TSpreadSheetForms owns the lazily created forms
 * collection; each form owns its fields and tables collections and reaches its sheet by index.
 * Field positions follow InsertCells and DeleteCells, and SetDataEntryMode locks everything but
 * the editable field cells. One table of StoredProperty entries per class drives the schema, the
 * reader and the writer of the form definition stream.
 */
#include "forms/ssForms.h"

#include "grid/core/member_ids.h"

#include <algorithm>
#include <optional>
#include <span>

namespace ss {

namespace m = grid::member;
using streaming::ClassSchema;
using streaming::CollectionItem;
using streaming::kindBit;
using streaming::Property;
using streaming::Value;
using streaming::ValueKind;

namespace {

// Builds the refusal message for the base Assign overloads from the two class names.
std::string cannotAssign(const char *from, const char *to)
{
    return std::string("Cannot assign a ") + from + " to a " + to;
}

// Creates an object of the class the component gives for a kind, as type T.
template <typename T>
T *createCollection(TSpreadSheetForms *owner, int kind)
{
    // A kind the factory does not know gives an empty class, so the missing function is reported
    // here instead of being called.
    const TFormObjectClass cls = owner->GetFormObjectClass(kind);
    if (!cls.CreateCollection)
        throw ESpreadSheetError(std::string("Нет класса для вида объекта формы ") + std::to_string(kind));
    // The unique_ptr frees the new collection if the type check below throws, so a wrong class
    // leaks nothing.
    std::unique_ptr<TssFormObjects> made(cls.CreateCollection(owner));
    auto *typed = dynamic_cast<T *>(made.get());
    if (!typed)
        throw ESpreadSheetError(std::string("Неверный класс объекта формы: ") + cls.ClassName);
    // Ownership passes to the caller only once the type is confirmed.
    made.release();
    return typed;
}

TCollection::ItemFactory itemClass(TSpreadSheetForms *owner, int kind)
{
    // Unlike createCollection, this only fetches the item factory; the collection calls it later
    // in Add.
    TFormObjectClass cls = owner->GetFormObjectClass(kind);
    if (!cls.CreateItem)
        throw ESpreadSheetError(std::string("Нет класса для вида объекта формы ") + std::to_string(kind));
    return cls.CreateItem;
}

} // namespace

// ---------------------------------------------------------------------------
// TCollectionItem / TCollection

TCollectionItem::TCollectionItem(TCollection *collection) : FCollection(collection)
{
    // Joining the collection here is what makes Add, Clear and Index work: an item is listed from
    // the moment it exists.
    if (FCollection)
        FCollection->FItems.push_back(this);
}

TCollectionItem::~TCollectionItem()
{
    // Leaving the collection on destruction lets `delete item` remove it, which Clear and
    // DeleteCells rely on.
    if (FCollection) {
        auto &items = FCollection->FItems;
        items.erase(std::remove(items.begin(), items.end(), this), items.end());
    }
}

int TCollectionItem::Index() const
{
    // An item without a collection has no index; inside one the search is linear in the item
    // count.
    if (!FCollection)
        return -1;
    const auto &items = FCollection->FItems;
    return int(std::find(items.begin(), items.end(), this) - items.begin());
}

std::string TCollectionItem::GetDisplayName() const { return ClassName(); }

void TCollectionItem::Assign(const TCollectionItem &source)
{
    throw ESpreadSheetError(cannotAssign(source.ClassName(), ClassName()));
}

TCollection::~TCollection() { Clear(); }

TCollectionItem *TCollection::Add()
{
    // The item's constructor appends it to this collection.
    return FItemClass(this);
}

void TCollection::Clear()
{
    // Each delete removes the last item from FItems through the item's destructor, so the loop
    // ends when the vector is empty.
    while (!FItems.empty())
        delete FItems.back();
}

void TCollection::Assign(const TCollection &source)
{
    throw ESpreadSheetError(cannotAssign(source.ClassName(), ClassName()));
}

// ---------------------------------------------------------------------------
// Named items

void TNamedCollectionItem::SetName(const std::string &value)
{
    // Setting the current name again returns before the duplicate check, which would otherwise
    // find the item itself.
    if (value == FName)
        return;
    if (value.empty())
        throw EInvalidName(SEmptyName);
    // Uniqueness is checked only inside a named collection, by exact byte comparison through Find.
    if (auto *named = dynamic_cast<TNamedItemCollection *>(Collection()); named && named->Find(value))
        throw EInvalidName(formatMessage(SDuplicateName, value));
    FName = value;
}

void TNamedCollectionItem::SetUniqueName(const std::string &prefix)
{
    // Tries prefix1, prefix2, and so on; with "Поле 1" and "Поле 2" taken the item becomes "Поле
    // 3". Any exception from SetName moves on to the next number.
    for (uint64_t n = 1;; ++n) {
        try {
            SetName(prefix + std::to_string(n));
            return;
        } catch (const std::exception &) {
            // taken (or empty): try the next number
        }
    }
}

std::string TNamedCollectionItem::GetDisplayName() const
{
    return FName.empty() ? TCollectionItem::GetDisplayName() : FName;
}

void TNamedCollectionItem::Assign(const TCollectionItem &source)
{
    // A named source gives only its name; any other source falls to the base, which throws.
    if (auto *named = dynamic_cast<const TNamedCollectionItem *>(&source)) {
        SetName(named->Name());
        return;
    }
    TCollectionItem::Assign(source);
}

TNamedCollectionItem *TNamedItemCollection::Find(const std::string &name) const
{
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->Name() == name)
            return Item(i);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Collections of the form model

TssFormTables::TssFormTables(TSpreadSheetForms *spreadSheet)
    : TssFormObjects(spreadSheet, [](TCollection *c) -> TCollectionItem * { return new TssFormTable(c); })
{
}

TssFormFields::TssFormFields(TSpreadSheetForms *spreadSheet)
    : TssFormObjects(spreadSheet, itemClass(spreadSheet, fokField))
{
}

TssFormField *TssFormFields::Field(int index) const { return static_cast<TssFormField *>(GetItem(index)); }

TssFormField *TssFormFields::AddField(int column, int row)
{
    // The cell check needs the owning form; without one a field is added on any cell.
    if (FForm && FForm->FindField(column, row))
        throw EInvalidPosition(SFieldOnCell);
    // The factory may be replaced by a descendant, so the result is checked for the field type.
    auto *field = dynamic_cast<TssFormField *>(Add());
    if (!field)
        throw ESpreadSheetError("Неверный класс поля формы");
    field->SetForm(FForm);
    field->SetColumn(column);
    field->SetRow(row);
    // Position is set before the name, and the name is the lowest free "Поле N".
    field->SetUniqueName(SFieldPrefix);
    return field;
}

void TssFormFields::Assign(const TCollection &source)
{
    auto *from = dynamic_cast<const TssFormFields *>(&source);
    if (!from) {
        TssFormObjects::Assign(source);
        return;
    }
    // Self-assignment returns early because Clear would free the very fields being copied.
    if (from == this)
        return;
    // Copies are rebuilt through AddField, so each gets this collection's form; Assign then
    // overwrites the generated name and copies position and flags.
    Clear();
    for (int i = 0; i < from->Count(); ++i) {
        const TssFormField *src = from->Field(i);
        AddField(src->Column(), src->Row())->Assign(*src);
    }
}

TssForms::TssForms(TSpreadSheetForms *spreadSheet)
    : TssFormObjects(spreadSheet, itemClass(spreadSheet, fokForm))
{
}

TssForm *TssForms::AddForm(int sheetIndex)
{
    // At most one form per sheet index is kept: a second form for the same sheet is refused.
    if (FindFormBySheet(sheetIndex))
        throw ESpreadSheetError(SFormOnSheet);
    auto *form = dynamic_cast<TssForm *>(Add());
    if (!form)
        throw ESpreadSheetError("Неверный класс формы");
    // Set directly because the sheet was checked just above, bypassing SetSheetIndex's own check.
    form->FSheetIndex = sheetIndex;
    form->SetUniqueName(SFormPrefix);
    return form;
}

TssForm *TssForms::FindForm(const std::string &name) const { return static_cast<TssForm *>(Find(name)); }

TssForm *TssForms::FindFormBySheet(int sheetIndex) const
{
    for (int i = 0; i < Count(); ++i)
        if (Form(i)->SheetIndex() == sheetIndex)
            return Form(i);
    return nullptr;
}

void TssForms::ClearData()
{
    for (int i = 0; i < Count(); ++i)
        Form(i)->ClearData();
}

void TssForms::PrepareSheets()
{
    for (int i = 0; i < Count(); ++i)
        Form(i)->PrepareSheet();
}

std::vector<TssFormField *> TssForms::EmptyRequiredFields() const
{
    std::vector<TssFormField *> empty;
    // Reading each field's value goes through its form's sheet, so a form with a sheet index
    // outside the workbook throws here.
    for (int i = 0; i < Count(); ++i) {
        TssFormFields *fields = Form(i)->Fields();
        for (int j = 0; j < fields->Count(); ++j) {
            TssFormField *f = fields->Field(j);
            // Only visible required fields count; IsEmpty reads the cell each time.
            if (f->Required() && f->Visible() && f->IsEmpty())
                empty.push_back(f);
        }
    }
    return empty;
}

void TssForms::Assign(const TCollection &source)
{
    auto *from = dynamic_cast<const TssForms *>(&source);
    if (!from) {
        TssFormObjects::Assign(source);
        return;
    }
    if (from == this)
        return;
    // Same self-guard and rebuild as the fields collection; each new form copies its fields
    // through TssForm::Assign.
    Clear();
    for (int i = 0; i < from->Count(); ++i) {
        const TssForm *src = from->Form(i);
        AddForm(src->SheetIndex())->Assign(*src);
    }
}

// ---------------------------------------------------------------------------
// TssFormField

TssFormField::TssFormField(TCollection *collection) : TssFormObject(collection)
{
    // The owning form is known from the start, so a field is never without
    // one, even when a reading stops half way.
    if (auto *fields = dynamic_cast<TssFormFields *>(collection))
        FForm = fields->Form();
}

TssFormField::~TssFormField()
{
    // Restores the saved background so a freed field does not leave its cell painted in the field
    // color.
    if (FHighlighted) {
        try {
            Unhighlight();
        } catch (const std::exception &) {
            // the cell may be gone with its sheet; nothing to give back then
        }
    }
}

void TssFormField::SetPosition(int column, int row)
{
    SetColumn(column);
    SetRow(row);
}

ICellPtr TssFormField::Cell() const
{
    // Every cell access of a field goes through here, so a field without a form throws instead of
    // dereferencing null.
    if (!FForm)
        throw ESpreadSheetError("Поле \"" + Name() + "\" не принадлежит форме");
    return FForm->Sheet()->GetCell(FColumn, FRow);
}

grid::Variant TssFormField::Value() const
{
    ICellPtr cell = Cell();
    // A drop-down list cell is read as its displayed text, not its stored value.
    if (cell->GetFormat()->GetCellType() == CellType::ComboBox)
        return grid::Variant(cell->GetAsString());
    return cell->GetValue();
}

void TssFormField::SetValue(const grid::Variant &value)
{
    ICellPtr cell = Cell();
    if (cell->GetFormat()->GetCellType() == CellType::ComboBox)
        cell->SetAsString(value.toString());
    else
        cell->SetValue(value);
}

bool TssFormField::IsEmpty() const
{
    const std::string text = Value().toString();
    // An empty string counts as empty; otherwise every character must be a space, tab, CR or LF.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

void TssFormField::ClearValue()
{
    ICellPtr cell = Cell();
    cell->Clear();
    // Clearing a drop-down list cell only drops its choice and keeps the
    // text; a field is emptied, so that a new filling starts blank.
    if (cell->GetFormat()->GetCellType() == CellType::ComboBox && !cell->GetAsString().empty())
        cell->SetAsString(std::string());
}

void TssFormField::Highlight()
{
    ICellFormatPtr format = Cell()->GetFormat();
    // The original color is kept once per highlight; HighlightFields skips highlighted fields so a
    // second call cannot overwrite it with the field color.
    FSavedColor = format->GetBackColor();
    format->SetBackColor(FForm->FieldColor());
    FHighlighted = true;
}

void TssFormField::Unhighlight()
{
    // Without a prior Highlight there is no saved color to put back, so nothing changes.
    if (!FHighlighted)
        return;
    Cell()->GetFormat()->SetBackColor(FSavedColor);
    FHighlighted = false;
}

void TssFormField::Assign(const TCollectionItem &source)
{
    auto *from = dynamic_cast<const TssFormField *>(&source);
    if (!from) {
        TssFormObject::Assign(source);
        return;
    }
    SetName(from->Name());
    SetParams(from->Params());
    SetColumn(from->Column());
    SetRow(from->Row());
    SetReadOnly(from->ReadOnly());
    SetRequired(from->Required());
    SetVisible(from->Visible());
}

// ---------------------------------------------------------------------------
// TssForm

TssForm::TssForm(TCollection *collection) : TssFormObject(collection)
{
    auto *owner = dynamic_cast<TssFormObjects *>(collection);
    FSpreadSheet = owner ? owner->SpreadSheet() : nullptr;
    // A form needs the component for its factory and its sheets, so it can be made only in a
    // collection that knows the component.
    if (!FSpreadSheet)
        throw ESpreadSheetError("Форма создается только в коллекции форм компонента");
    // The fields collection is told its form before any field exists, so fields take their form in
    // their constructor.
    FFields = createCollection<TssFormFields>(FSpreadSheet, fokFields);
    FFields->SetForm(this);
    // A throwing constructor runs no destructor, so the fields collection made above is freed here
    // by hand; the base destructor still takes the item out of the forms collection.
    try {
        FTables = createCollection<TssFormTables>(FSpreadSheet, fokTables);
    } catch (...) {
        delete FFields;
        throw;
    }
}

TssForm::~TssForm()
{
    delete FTables;
    delete FFields;
}

void TssForm::SetSheetIndex(int value)
{
    // Keeping the same sheet skips the check that would otherwise find this form itself.
    if (value == FSheetIndex)
        return;
    if (auto *forms = dynamic_cast<TssForms *>(Collection())) {
        TssForm *other = forms->FindFormBySheet(value);
        // Only another form on the target sheet blocks the move.
        if (other && other != this)
            throw ESpreadSheetError(SFormOnSheet);
    }
    FSheetIndex = value;
}

void TssForm::SetFieldColor(TColor value)
{
    if (value == FFieldColor)
        return;
    // Highlighted fields are unpainted with the old color saved, then repainted so they show the
    // new one.
    if (FHighlighted) {
        UnhighlightFields();
        FFieldColor = value;
        HighlightFields();
    } else {
        FFieldColor = value;
    }
}

TssFormField *TssForm::FindField(int column, int row) const
{
    for (int i = 0; i < FFields->Count(); ++i) {
        TssFormField *f = FFields->Field(i);
        if (f->Column() == column && f->Row() == row)
            return f;
    }
    return nullptr;
}

TssFormField *TssForm::FieldByName(const std::string &name) const
{
    if (auto *f = static_cast<TssFormField *>(FFields->Find(name)))
        return f;
    throw ESpreadSheetError(formatMessage(SFieldNotFound, name));
}

// Sheets are counted from 1 in the message: index 3 in a two-sheet book reads as sheet 4 of 2.
std::string NoFormSheetMessage(const std::string &form, int sheetIndex, int sheetCount)
{
    return "Форма \"" + form + "\" привязана к несуществующему листу " + std::to_string(sheetIndex + 1) +
           " (листов в книге: " + std::to_string(sheetCount) + ")";
}

ISheetPtr TssForm::Sheet() const
{
    ISheetsPtr sheets = FSpreadSheet->GetSheets();
    const int count = sheets->GetCount();
    // Negative or too-large indexes both raise the message naming the form, instead of reaching
    // GetSheet.
    if (FSheetIndex < 0 || FSheetIndex >= count)
        throw ESpreadSheetError(NoFormSheetMessage(Name(), FSheetIndex, count));
    return sheets->GetSheet(FSheetIndex);
}

void TssForm::ClearData()
{
    for (int i = 0; i < FFields->Count(); ++i)
        FFields->Field(i)->ClearValue();
}

void TssForm::PrepareSheet()
{
    ISheetPtr sheet = Sheet();
    // The sheet is fetched once and raises the error above if the index is out of range, before
    // anything changes.
    sheet->SetColHeadersVisible(false);
    sheet->SetRowHeadersVisible(false);
    // Grid lines act on the sheet that the headings above addressed.
    FSpreadSheet->setProperty(m::GridLines1, false);
    FSpreadSheet->setProperty(m::GridLines2, false);
    // The whole used range is locked first; editable fields are then unlocked one by one.
    sheet->GetRange(0, 0, sheet->GetColCount() - 1, sheet->GetRowCount() - 1)->SetLocked(true);
    for (int i = 0; i < FFields->Count(); ++i) {
        TssFormField *f = FFields->Field(i);
        // Read-only and hidden fields stay locked.
        if (f->ReadOnly() || !f->Visible())
            continue;
        // A field holding a formula also stays locked, so a computed value cannot be typed over.
        if (f->Cell()->GetFormula().empty())
            sheet->GetCell(f->Column(), f->Row())->SetLocked(false);
    }
}

void TssForm::HighlightFields()
{
    for (int i = 0; i < FFields->Count(); ++i)
        if (!FFields->Field(i)->Highlighted())
            FFields->Field(i)->Highlight();
}

void TssForm::UnhighlightFields()
{
    for (int i = 0; i < FFields->Count(); ++i)
        if (FFields->Field(i)->Highlighted())
            FFields->Field(i)->Unhighlight();
}

void TssForm::Assign(const TCollectionItem &source)
{
    auto *from = dynamic_cast<const TssForm *>(&source);
    if (!from) {
        TssFormObject::Assign(source);
        return;
    }
    SetName(from->Name());
    SetParams(from->Params());
    SetSheetIndex(from->SheetIndex());
    FFields->Assign(*from->Fields());
}

// ---------------------------------------------------------------------------
// TSpreadSheetForms

TSpreadSheetForms::TSpreadSheetForms(QWidget *parent) : TSpreadSheet(parent)
{
    // Assistive technology reads a field's name along with its cell.
    setCellDescriber([this](int sheet, int col, int row) {
        // The describer must not create the forms collection, so a component without one describes
        // no cell.
        if (!FForms)
            return QString();
        const TssForm *form = FForms->FindFormBySheet(sheet);
        const TssFormField *field = form ? form->FindField(col, row) : nullptr;
        return field ? QString::fromStdString(field->Name()) : QString();
    });
}

TSpreadSheetForms::~TSpreadSheetForms()
{
    // Freeing the collection frees every form, and with them their fields and tables.
    delete FForms;
    FForms = nullptr;
}

TssForms *TSpreadSheetForms::Forms()
{
    // Created through the factory on first call, so a descendant's forms class is used.
    if (!FForms)
        FForms = createCollection<TssForms>(this, fokForms);
    return FForms;
}

TFormObjectClass TSpreadSheetForms::GetFormObjectClass(int kind) const
{
    // Only the low 7 bits select a class, so kinds differing above them give the same class.
    switch (kind & 0x7F) {
    case fokForms:
        return {"TssForms", [](TSpreadSheetForms *o) -> TssFormObjects * { return new TssForms(o); }, {}};
    case fokForm:
        return {"TssForm", {}, [](TCollection *c) -> TCollectionItem * { return new TssForm(c); }};
    case fokTables:
        return {"TssFormTables", [](TSpreadSheetForms *o) -> TssFormObjects * { return new TssFormTables(o); }, {}};
    case fokFields:
        return {"TssFormFields", [](TSpreadSheetForms *o) -> TssFormObjects * { return new TssFormFields(o); }, {}};
    case fokField:
        return {"TssFormField", {}, [](TCollection *c) -> TCollectionItem * { return new TssFormField(c); }};
    default:
        // An unknown kind gives an empty class; createCollection and itemClass turn that into an
        // error.
        return {};
    }
}

void TSpreadSheetForms::SetDataEntryMode(bool value)
{
    if (value == FDataEntryMode)
        return;
    // Leaving data-entry mode only drops the flag; locks and view settings set when entering stay.
    if (!value) {
        FDataEntryMode = false;
        return;
    }
    // The flag is set last, so a throw from PrepareSheets or ProtectWorkbook leaves the mode off.
    TssForms *forms = Forms();
    if (forms->Count() > 0) {
        forms->PrepareSheets();
        const int count = forms->Count();
        int first = count;
        for (int i = 0; i < count; ++i)
            first = std::min(first, forms->Form(i)->SheetIndex());
        if (first < count)
            SetActiveSheetIndex(first);
    }
    // Runs after PrepareSheets, which handled form sheets; this locks the rest and sets the
    // component's protection options.
    ProtectWorkbook();
    FDataEntryMode = true;
}

void TSpreadSheetForms::ProtectWorkbook()
{
    ISheetsPtr sheets = GetSheets();
    const int count = sheets->GetCount();
    for (int i = 0; i < count; ++i) {
        // Form sheets keep the locking PrepareSheet gave them, with their editable fields open.
        if (Forms()->FindFormBySheet(i))
            continue;
        ISheetPtr sheet = sheets->GetSheet(i);
        sheet->GetRange(0, 0, sheet->GetColCount() - 1, sheet->GetRowCount() - 1)->SetLocked(true);
    }
    setProperty(m::ViewFlag6, false);
    setProperty(m::EnterAction, 5);   // move to the next cell
    setProperty(m::AutoEdit, true);
    setProperty(m::EditReplace, true);
    setProperty(m::ViewFlag96, true);
    setProperty(m::AllowDragDrop, false);
    setProperty(m::Protect, true);
    setProperty(m::SheetTabs, 0);     // tabs as needed
}

void TSpreadSheetForms::ClearContent()
{
    // Forms are freed before the base clears the workbook, and the component's parameter list is
    // emptied too.
    if (FForms)
        FForms->Clear();
    FParams.clear();
    TSpreadSheet::ClearContent();
}

void TSpreadSheetForms::Assign(const QObject *source)
{
    TSpreadSheet::Assign(source);
    if (auto *from = qobject_cast<const TSpreadSheetForms *>(source)) {
        // The self check comes after the base Assign; copying forms onto themselves would free
        // them through Clear first.
        if (from == this)
            return;
        FParams = from->FParams;
        // Forms() is non-const and may create the source's collection, hence the cast.
        Forms()->Assign(*const_cast<TSpreadSheetForms *>(from)->Forms());
    }
}

void TSpreadSheetForms::InsertCells(int sheet, int col, int colCount, int row, int rowCount)
{
    TSpreadSheet::InsertCells(sheet, col, colCount, row, rowCount);
    TssForm *form = Forms()->FindFormBySheet(sheet);
    if (!form)
        return;
    // A count of 0 or less changes nothing in the workbook, so it moves
    // nothing here either.
    const int nc = std::max(colCount, 0), nr = std::max(rowCount, 0);
    TssFormFields *fields = form->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        TssFormField *f = fields->Field(i);
        // Positions at or past the insertion point move by the inserted count: inserting 2 columns
        // at 3 moves a field from column 5 to 7 and leaves column 2.
        const int c = f->Column() >= col ? f->Column() + nc : f->Column();
        const int r = f->Row() >= row ? f->Row() + nr : f->Row();
        f->SetPosition(c, r);
    }
}

void TSpreadSheetForms::DeleteCells(int sheet, int col, int colCount, int row, int rowCount)
{
    TSpreadSheet::DeleteCells(sheet, col, colCount, row, rowCount);
    TssForm *form = Forms()->FindFormBySheet(sheet);
    if (!form)
        return;
    const int nc = std::max(colCount, 0), nr = std::max(rowCount, 0);
    TssFormFields *fields = form->Fields();
    // Walks backwards because deleting a field removes it from the collection and would shift
    // later indexes.
    for (int i = fields->Count() - 1; i >= 0; --i) {
        TssFormField *f = fields->Field(i);
        int c = f->Column(), r = f->Row();
        if (nc > 0) {
            // Deleting 2 columns at 3 moves a field at column 5 to 3; one at column 3 or 4 is
            // freed.
            if (c >= col + nc) {
                c -= nc;
            } else if (c >= col) {
                delete f;
                continue;
            }
        }
        if (nr > 0) {
            if (r >= row + nr) {
                r -= nr;
            } else if (r >= row) {
                delete f;
                continue;
            }
        }
        f->SetPosition(c, r);
    }
}

std::function<void(TSpreadSheetForms *)> &TSpreadSheetForms::PreviewHandler()
{
    // One handler shared by every component, empty until the data editor installs it.
    static std::function<void(TSpreadSheetForms *)> handler;
    return handler;
}

void TSpreadSheetForms::ShowPreview()
{
    auto &handler = PreviewHandler();
    if (!handler)
        throw ESpreadSheetError(SNoPreview);
    handler(this);
}

// ---------------------------------------------------------------------------
// The form definition in a component stream

namespace {

[[noreturn]] void invalidValue() { throw EReadError(streaming::invalidPropertyValueMessage()); }

int32_t intValue(const Property &p)
{
    // A value that is not an integer that fits 32 bits raises the stream's invalid value error.
    int32_t v = 0;
    if (!Int32FromValue(p.value, v))
        invalidValue();
    return v;
}

TStrings listValue(const Property &p)
{
    auto lines = p.value.stringList();
    if (!lines)
        invalidValue();
    return std::move(*lines);
}

Value stringList(const TStrings &lines)
{
    std::vector<Value> values;
    values.reserve(lines.size());
    for (const auto &line : lines)
        values.push_back(Value::string(line));
    return Value::list(std::move(values));
}

bool is(const Property &p, const char *path) { return streaming::equalsIgnoreCase(p.path, path); }

// One stored property of a form or a field, declared once for the schema,
// the reader and the writer: its path, the value forms it takes, how it is
// read into the object, and its value to write (none while it has its
// default, which is then left out of the text). A collection property names
// the description of its items.
template <typename T>
struct StoredProperty {
    // Compared without regard to case when reading.
    const char *path;
    streaming::ValueKinds kinds;
    void (*read)(T &object, const Property &p);
    std::optional<Value> (*write)(const T &object);
    // Set only for collection properties; schemaOf then adds a collection with these item rules
    // instead of a plain property.
    std::shared_ptr<const ClassSchema> (*items)() = nullptr;
};

using FieldProperty = StoredProperty<TssFormField>;
using FormProperty = StoredProperty<TssForm>;

// An empty list is treated as the default and left out.
std::optional<Value> listOrNone(const TStrings &lines)
{
    return lines.empty() ? std::nullopt : std::optional<Value>(stringList(lines));
}

// In the order they are written.
const FieldProperty kFieldProperties[] = {
    {"Name", kindBit(ValueKind::String), [](TssFormField &f, const Property &p) { f.SetName(p.value.asText()); },
     [](const TssFormField &f) {
         // Column and Row are always written; the name, the lists and the flags only when they
         // differ from their defaults (empty, false, false, true).
         return f.Name().empty() ? std::nullopt : std::optional<Value>(Value::string(f.Name()));
     }},
    {"Column", kindBit(ValueKind::Integer), [](TssFormField &f, const Property &p) { f.SetColumn(intValue(p)); },
     [](const TssFormField &f) { return std::optional<Value>(Value::integer(f.Column())); }},
    {"Row", kindBit(ValueKind::Integer), [](TssFormField &f, const Property &p) { f.SetRow(intValue(p)); },
     [](const TssFormField &f) { return std::optional<Value>(Value::integer(f.Row())); }},
    {"Description.Strings", kindBit(ValueKind::List),
     [](TssFormField &f, const Property &p) { f.SetDescription(listValue(p)); },
     [](const TssFormField &f) { return listOrNone(f.Description()); }},
    {"Params.Strings", kindBit(ValueKind::List), [](TssFormField &f, const Property &p) { f.SetParams(listValue(p)); },
     [](const TssFormField &f) { return listOrNone(f.Params()); }},
    {"ReadOnly", kindBit(ValueKind::Boolean),
     [](TssFormField &f, const Property &p) { f.SetReadOnly(p.value.asBoolean()); },
     [](const TssFormField &f) { return f.ReadOnly() ? std::optional<Value>(Value::boolean(true)) : std::nullopt; }},
    {"Required", kindBit(ValueKind::Boolean),
     [](TssFormField &f, const Property &p) { f.SetRequired(p.value.asBoolean()); },
     [](const TssFormField &f) { return f.Required() ? std::optional<Value>(Value::boolean(true)) : std::nullopt; }},
    {"Visible", kindBit(ValueKind::Boolean),
     [](TssFormField &f, const Property &p) { f.SetVisible(p.value.asBoolean()); },
     [](const TssFormField &f) { return f.Visible() ? std::nullopt : std::optional<Value>(Value::boolean(false)); }},
};

// Turns a property table into a schema, one entry per row in table order.
template <typename T>
std::shared_ptr<ClassSchema> schemaOf(const char *className, std::span<const StoredProperty<T>> properties)
{
    auto s = std::make_shared<ClassSchema>(className);
    for (const StoredProperty<T> &d : properties) {
        if (d.items)
            s->collection(d.path, d.items());
        else
            s->property(d.path, d.kinds);
    }
    return s;
}

std::shared_ptr<const ClassSchema> fieldItemSchema()
{
    // Built once on first use and shared by every later check.
    static const std::shared_ptr<const ClassSchema> schema =
        schemaOf<TssFormField>("TssFormField", kFieldProperties);
    return schema;
}

// Declared ahead because the form table below refers to them.
void readFields(TssForm &form, const Property &p);
std::optional<Value> writeFields(const TssForm &form);

const FormProperty kFormProperties[] = {
    {"Name", kindBit(ValueKind::String), [](TssForm &f, const Property &p) { f.SetName(p.value.asText()); },
     [](const TssForm &f) {
         return f.Name().empty() ? std::nullopt : std::optional<Value>(Value::string(f.Name()));
     }},
    {"Params.Strings", kindBit(ValueKind::List), [](TssForm &f, const Property &p) { f.SetParams(listValue(p)); },
     [](const TssForm &f) { return listOrNone(f.Params()); }},
    {"SheetIndex", kindBit(ValueKind::Integer), [](TssForm &f, const Property &p) { f.SetSheetIndex(intValue(p)); },
     [](const TssForm &f) { return std::optional<Value>(Value::integer(f.SheetIndex())); }},
    {"FieldColor", streaming::ValueKinds(kindBit(ValueKind::Integer) | kindBit(ValueKind::Identifier)),
     [](TssForm &f, const Property &p) {
         uint32_t color = 0;
         if (!ColorFromValue(p.value, color))
             invalidValue();
         f.SetFieldColor(color);
     },
     [](const TssForm &f) {
         // The default color is left out; any other color is written as an integer.
         return f.FieldColor() == DefaultFieldColor ? std::nullopt
                                                    : std::optional<Value>(Value::integer(int64_t(f.FieldColor())));
     }},
    {"Fields", 0, readFields, writeFields, fieldItemSchema},
};

std::shared_ptr<const ClassSchema> formItemSchema()
{
    static const std::shared_ptr<const ClassSchema> schema = schemaOf<TssForm>("TssForm", kFormProperties);
    return schema;
}

// Reads the item's properties in file order into `object`, each checked
// against the class's schema first.
template <typename T>
void readItem(T &object, const CollectionItem &item, const ClassSchema &schema,
              std::span<const StoredProperty<T>> properties)
{
    // Each property is checked against the schema before it is read, so a bad one stops the
    // reading at that point.
    for (const Property &p : item.properties) {
        if (auto err = schema.check(p))
            throw EReadError(err->message);
        // A property the schema accepts but no row names is skipped.
        for (const StoredProperty<T> &d : properties) {
            if (is(p, d.path)) {
                d.read(object, p);
                break;
            }
        }
    }
}

template <typename T>
CollectionItem writeItem(const T &object, std::span<const StoredProperty<T>> properties)
{
    CollectionItem item;
    for (const StoredProperty<T> &d : properties)
        if (std::optional<Value> v = d.write(object))
            item.properties.push_back({d.path, std::move(*v), 0});
    return item;
}

void readFields(TssForm &form, const Property &p)
{
    const std::vector<CollectionItem> &items = p.value.asCollection();
    // An empty field list keeps the form's fields; any other list replaces them all.
    if (items.empty())
        return;
    TssFormFields *fields = form.Fields();
    fields->Clear();
    for (const CollectionItem &item : items) {
        auto *field = dynamic_cast<TssFormField *>(fields->Add());
        if (!field)
            throw ESpreadSheetError("Неверный класс поля формы");
        readItem<TssFormField>(*field, item, *fieldItemSchema(), kFieldProperties);
    }
    // Points every read field at this form.
    for (int i = 0; i < fields->Count(); ++i)
        fields->Field(i)->SetForm(&form);
}

std::optional<Value> writeFields(const TssForm &form)
{
    // A form without fields writes no Fields property, matching the reader's rule for an empty
    // list.
    if (form.Fields()->Count() == 0)
        return std::nullopt;
    std::vector<CollectionItem> fields;
    for (int i = 0; i < form.Fields()->Count(); ++i)
        fields.push_back(writeItem<TssFormField>(*form.Fields()->Field(i), kFieldProperties));
    return Value::collection(std::move(fields));
}

void readForm(TssForm *form, const CollectionItem &item)
{
    readItem<TssForm>(*form, item, *formItemSchema(), kFormProperties);
}

CollectionItem writeForm(const TssForm &form) { return writeItem<TssForm>(form, kFormProperties); }

} // namespace

void TSpreadSheetForms::DescribeProperties(ClassSchema &schema) const
{
    schema.collection("Forms", formItemSchema());
}

bool TSpreadSheetForms::ReadProperty(const Property &property)
{
    // Any other property returns false for the caller to handle.
    if (!is(property, "Forms"))
        return false;
    const auto &items = property.value.asCollection();
    if (items.empty())
        return true;   // an empty list leaves the forms in place
    TssForms *forms = Forms();
    // The new list replaces every form; each item is read in file order through the form table.
    forms->Clear();
    for (const CollectionItem &item : items) {
        auto *form = dynamic_cast<TssForm *>(forms->Add());
        if (!form)
            throw ESpreadSheetError("Неверный класс формы");
        readForm(form, item);
    }
    return true;
}

void TSpreadSheetForms::WriteProperties(streaming::ObjectNode &node)
{
    // Nothing is written when there are no forms or the collection was never created.
    if (!FForms || FForms->Count() == 0)
        return;
    std::vector<CollectionItem> items;
    for (int i = 0; i < FForms->Count(); ++i)
        items.push_back(writeForm(*FForms->Form(i)));
    node.add("Forms", Value::collection(std::move(items)));
}

const ClassSchema &FormDefinitionSchema()
{
    // The component's own properties plus the Forms collection, built once on first use.
    static const ClassSchema schema = [] {
        ClassSchema s("TSpreadSheetForms");
        DescribeSpreadSheet(s);
        s.collection("Forms", formItemSchema());
        return s;
    }();
    return schema;
}

} // namespace ss
