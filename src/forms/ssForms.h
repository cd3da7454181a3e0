#pragma once
// The report form model: named forms bound to sheets, their input fields
// bound to cells and their tables, and the forms-aware spreadsheet component
// of the data editor that reads a form definition file, turns the grid into a
// data-entry surface and keeps field positions in step with inserted and
// deleted columns and rows.
//
// Collections own their items; freeing an item removes it from its
// collection. Every form object is created through the component's class
// factory (GetFormObjectClass), so a descendant can substitute its classes.

#include "grid/core/variant.h"
#include "objectmodel/ssComponents.h"
#include "objectmodel/ssConsts.h"
#include "objectmodel/ssObjects.h"
#include "objectmodel/ssStreaming.h"

#include <functional>
#include <string>
#include <vector>

namespace ss {

using TStrings = std::vector<std::string>;

// Raised by the name checks of named items.
class EInvalidName : public ESpreadSheetError {
public:
    using ESpreadSheetError::ESpreadSheetError;
};

// Raised when a cell already holds a field.
class EInvalidPosition : public ESpreadSheetError {
public:
    using ESpreadSheetError::ESpreadSheetError;
};

inline constexpr const char *SEmptyName = "Имя не может быть пустым";
inline constexpr const char *SDuplicateName = "Объект с именем \"%s\" уже существует";
inline constexpr const char *SFormOnSheet = "На данном листе уже находится форма";
inline constexpr const char *SFieldOnCell = "На данной ячейке уже находится поле";
inline constexpr const char *SFieldNotFound = "Поле \"%s\" не найдено";
inline constexpr const char *SFormPrefix = "Форма ";
inline constexpr const char *SFieldPrefix = "Поле ";
inline constexpr const char *SNoPreview = "Предварительный просмотр недоступен";

inline constexpr TColor DefaultFieldColor = 12639424;   // 0xC0DCC0

// "Форма "X" привязана к несуществующему листу N (листов в книге: M)", the
// sheet counted from 1 as the user counts the tabs.
std::string NoFormSheetMessage(const std::string &form, int sheetIndex, int sheetCount);

class TCollection;
class TSpreadSheetForms;
class TssForm;
class TssFormField;

// ---------------------------------------------------------------------------
// Base collection and item

class TCollectionItem {
public:
    explicit TCollectionItem(TCollection *collection);
    virtual ~TCollectionItem();
    TCollectionItem(const TCollectionItem &) = delete;
    TCollectionItem &operator=(const TCollectionItem &) = delete;

    TCollection *Collection() const { return FCollection; }
    int Index() const;
    virtual std::string GetDisplayName() const;
    virtual const char *ClassName() const { return "TCollectionItem"; }
    // The default assignment refuses every source.
    virtual void Assign(const TCollectionItem &source);

private:
    friend class TCollection;
    TCollection *FCollection = nullptr;
};

class TCollection {
public:
    using ItemFactory = std::function<TCollectionItem *(TCollection *)>;

    explicit TCollection(ItemFactory itemClass) : FItemClass(std::move(itemClass)) {}
    virtual ~TCollection();
    TCollection(const TCollection &) = delete;
    TCollection &operator=(const TCollection &) = delete;

    int Count() const { return int(FItems.size()); }
    TCollectionItem *GetItem(int index) const { return FItems.at(size_t(index)); }
    // Adds a new item of the collection's item class.
    TCollectionItem *Add();
    // Frees every item.
    void Clear();
    void Delete(int index) { delete GetItem(index); }
    virtual const char *ClassName() const { return "TCollection"; }
    // The default assignment refuses every source.
    virtual void Assign(const TCollection &source);

private:
    friend class TCollectionItem;
    ItemFactory FItemClass;
    std::vector<TCollectionItem *> FItems;
};

// ---------------------------------------------------------------------------
// Named items

class TNamedCollectionItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    const std::string &Name() const { return FName; }
    void SetName(const std::string &value);
    // Names the item Prefix1, Prefix2, ...: the lowest number accepted.
    void SetUniqueName(const std::string &prefix);
    std::string GetDisplayName() const override;
    void Assign(const TCollectionItem &source) override;

private:
    std::string FName;
};

class TNamedItemCollection : public TCollection {
public:
    using TCollection::TCollection;
    // The first item whose name equals Name byte for byte, or null.
    TNamedCollectionItem *Find(const std::string &name) const;
    TNamedCollectionItem *Item(int index) const { return static_cast<TNamedCollectionItem *>(GetItem(index)); }
};

class TssFormObject : public TNamedCollectionItem {
public:
    using TNamedCollectionItem::TNamedCollectionItem;
};

class TssFormObjects : public TNamedItemCollection {
public:
    TssFormObjects(TSpreadSheetForms *spreadSheet, ItemFactory itemClass)
        : TNamedItemCollection(std::move(itemClass)), FSpreadSheet(spreadSheet)
    {
    }
    TSpreadSheetForms *SpreadSheet() const { return FSpreadSheet; }

private:
    TSpreadSheetForms *FSpreadSheet;
};

// ---------------------------------------------------------------------------
// Tables

class TssFormTable : public TssFormObject {
public:
    using TssFormObject::TssFormObject;
    const char *ClassName() const override { return "TssFormTable"; }
};

class TssFormTables : public TssFormObjects {
public:
    explicit TssFormTables(TSpreadSheetForms *spreadSheet);
    const char *ClassName() const override { return "TssFormTables"; }
};

// ---------------------------------------------------------------------------
// Fields

class TssFormFields : public TssFormObjects {
public:
    explicit TssFormFields(TSpreadSheetForms *spreadSheet);
    const char *ClassName() const override { return "TssFormFields"; }

    TssForm *Form() const { return FForm; }
    void SetForm(TssForm *form) { FForm = form; }
    TssFormField *Field(int index) const;
    // Adds a field on a free cell, named "Поле N".
    TssFormField *AddField(int column, int row);
    void Assign(const TCollection &source) override;

private:
    TssForm *FForm = nullptr;
};

class TssFormField : public TssFormObject {
public:
    explicit TssFormField(TCollection *collection);
    ~TssFormField() override;
    const char *ClassName() const override { return "TssFormField"; }

    int Column() const { return FColumn; }
    int Row() const { return FRow; }
    void SetColumn(int value) { FColumn = value; }
    void SetRow(int value) { FRow = value; }
    virtual void SetPosition(int column, int row);
    TssForm *Form() const { return FForm; }
    void SetForm(TssForm *form) { FForm = form; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool Required() const { return FRequired; }
    void SetRequired(bool value) { FRequired = value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }
    const TStrings &Params() const { return FParams; }
    TStrings &Params() { return FParams; }
    void SetParams(const TStrings &value) { FParams = value; }
    const TStrings &Description() const { return FDescription; }
    void SetDescription(const TStrings &value) { FDescription = value; }
    bool Highlighted() const { return FHighlighted; }
    TColor SavedColor() const { return FSavedColor; }

    ICellPtr Cell() const;
    // A drop-down list cell gives and takes its displayed text; any other
    // cell its stored value.
    grid::Variant Value() const;
    void SetValue(const grid::Variant &value);
    void ClearValue();
    // Whether the value is empty or blanks only.
    bool IsEmpty() const;
    void Highlight();
    void Unhighlight();

    void Assign(const TCollectionItem &source) override;

private:
    int FColumn = 0;
    int FRow = 0;
    TssForm *FForm = nullptr;
    TStrings FParams;
    bool FReadOnly = false;
    bool FRequired = false;
    bool FVisible = true;
    TStrings FDescription;
    bool FHighlighted = false;
    TColor FSavedColor = 0;
};

// ---------------------------------------------------------------------------
// Forms

class TssForm : public TssFormObject {
public:
    explicit TssForm(TCollection *collection);
    ~TssForm() override;
    const char *ClassName() const override { return "TssForm"; }

    TssFormFields *Fields() const { return FFields; }
    TssFormTables *Tables() const { return FTables; }
    const TStrings &Params() const { return FParams; }
    TStrings &Params() { return FParams; }
    void SetParams(const TStrings &value) { FParams = value; }
    int SheetIndex() const { return FSheetIndex; }
    void SetSheetIndex(int value);
    TSpreadSheetForms *SpreadSheet() const { return FSpreadSheet; }
    TColor FieldColor() const { return FFieldColor; }
    void SetFieldColor(TColor value);
    bool Highlighted() const { return FHighlighted; }

    TssFormField *FindField(int column, int row) const;
    TssFormField *FieldByName(const std::string &name) const;
    // The sheet the form lies on; a sheet index outside the workbook raises
    // an error that names the form and the sheet.
    ISheetPtr Sheet() const;
    void ClearData();
    void PrepareSheet();
    virtual void UnhighlightFields();
    virtual void HighlightFields();

    void Assign(const TCollectionItem &source) override;

private:
    friend class TssForms;
    TssFormFields *FFields = nullptr;
    TStrings FParams;
    int FSheetIndex = 0;
    TSpreadSheetForms *FSpreadSheet = nullptr;
    TssFormTables *FTables = nullptr;
    TColor FFieldColor = DefaultFieldColor;
    bool FHighlighted = false;
};

class TssForms : public TssFormObjects {
public:
    explicit TssForms(TSpreadSheetForms *spreadSheet);
    const char *ClassName() const override { return "TssForms"; }

    TssForm *Form(int index) const { return static_cast<TssForm *>(GetItem(index)); }
    // Adds a form on a sheet without one, named "Форма N".
    TssForm *AddForm(int sheetIndex);
    TssForm *FindForm(const std::string &name) const;
    TssForm *FindFormBySheet(int sheetIndex) const;
    void ClearData();
    void PrepareSheets();
    // The fields to be filled in that are still empty: required, visible
    // and empty, form by form in collection order.
    std::vector<TssFormField *> EmptyRequiredFields() const;
    void Assign(const TCollection &source) override;
};

// ---------------------------------------------------------------------------
// The forms-aware spreadsheet

// Kinds of the class factory (only the low 7 bits count).
enum TFormObjectKind : int {
    fokForms = 0,   // the component's forms collection
    fokForm = 1,    // item class of the forms collection
    fokTables = 2,  // a form's tables collection
    fokFields = 3,  // a form's fields collection
    fokField = 4,   // item class of the fields collection
};

// A class of the form model: its name and how to make one. Collections are
// made for a component, items for a collection.
struct TFormObjectClass {
    const char *ClassName = nullptr;
    std::function<TssFormObjects *(TSpreadSheetForms *)> CreateCollection;
    std::function<TCollectionItem *(TCollection *)> CreateItem;
};

class TSpreadSheetForms : public TSpreadSheet, public IStreamedComponent {
    Q_OBJECT
public:
    explicit TSpreadSheetForms(QWidget *parent = nullptr);
    ~TSpreadSheetForms() override;

    // The forms collection, created on first use.
    TssForms *Forms();
    bool HasForms() const { return FForms != nullptr; }
    const TStrings &Params() const { return FParams; }
    TStrings &Params() { return FParams; }

    bool DataEntryMode() const { return FDataEntryMode; }
    void SetDataEntryMode(bool value);

    void ClearContent() override;
    void Assign(const QObject *source);
    void InsertCells(int sheet, int col, int colCount, int row, int rowCount) override;
    void DeleteCells(int sheet, int col, int colCount, int row, int rowCount) override;
    virtual TFormObjectClass GetFormObjectClass(int kind) const;

    // Opens the data editor's print preview on this component. The data
    // editor installs the window that does it (PreviewHandler).
    void ShowPreview();
    static std::function<void(TSpreadSheetForms *)> &PreviewHandler();

    // Reads a form definition file into this component.
    void LoadFromTextFile(const QString &fileName) { ss::LoadFromTextFile(*this, fileName); }
    void LoadFromTextStream(std::string_view text) { ss::LoadFromTextStream(*this, text); }
    // The definition as a text component description.
    streaming::ObjectNode WriteDefinition() { return WriteComponent(*this); }

    // IStreamedComponent
    void DescribeProperties(streaming::ClassSchema &schema) const override;
    bool ReadProperty(const streaming::Property &property) override;
    void WriteProperties(streaming::ObjectNode &node) override;

private:
    void ProtectWorkbook();

    bool FDataEntryMode = false;
    TssForms *FForms = nullptr;
    TStrings FParams;
};

// The class description of a form definition (component, form and field
// items): what the reader accepts.
const streaming::ClassSchema &FormDefinitionSchema();

} // namespace ss
