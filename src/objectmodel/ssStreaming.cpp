/*
 * Maps the spreadsheet component and its content holder to and from text component descriptions.
 * Reading parses the whole text first. Each property is then checked against a ClassSchema built
 * from DescribeSpreadSheet, plus any entries an IStreamedComponent adds, and applied through the
 * Read*Property functions in file order. Writing builds ObjectNode trees through the
 * Write*Properties functions. Loading one component detaches its holder and restores name, holder
 * and loading flag on exit; loading several links each spreadsheet's holder reference only after
 * every nested object was read, then calls Loaded on each.
 */
#include "objectmodel/ssStreaming.h"

#include "streaming/text_reader.h"

#include <QFile>

#include <array>
#include <limits>
#include <utility>

namespace ss {

using streaming::ClassSchema;
using streaming::kindBit;
using streaming::ObjectNode;
using streaming::Property;
using streaming::Value;
using streaming::ValueKind;

namespace {

// SpreadSheetTitle is described, read and written only when this is true, so other editions reject
// it in a text as unknown and never write it.
bool designer() { return currentEdition() == Edition::Designer; }

// The standard colour identifiers a colour property may be written with.
constexpr std::array<std::pair<std::string_view, uint32_t>, 30> kColorNames{{
    {"clBlack", 0x000000},       {"clMaroon", 0x000080},     {"clGreen", 0x008000},
    {"clOlive", 0x008080},       {"clNavy", 0x800000},       {"clPurple", 0x800080},
    {"clTeal", 0x808000},        {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},         {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},        {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},       {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},       {"clMedGray", 0xA4A0A0},    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},   {"clWindow", 0x80000005},   {"clWindowText", 0x80000008},
    {"clBtnFace", 0x8000000F},   {"clBtnText", 0x80000012},  {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E}, {"clInfoBk", 0x80000018}, {"clGrayText", 0x80000011},
}};

// The class name a text description carries: the Qt class name without its
// namespace.
std::string className(const TSpreadSheet &sheet)
{
    std::string name = sheet.metaObject()->className();
    // The last colon ends any namespace qualifier: "ss::TSpreadSheet" yields "TSpreadSheet", and a
    // name without colons is returned whole.
    const size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

} // namespace

// Integers from the int32 minimum to the uint32 maximum are kept as their 32-bit pattern, so -1
// becomes 0xFFFFFFFF. Identifiers are matched against kColorNames without regard to case. Other
// kinds, out-of-range integers and unlisted names return false and leave color untouched.
bool ColorFromValue(const Value &value, uint32_t &color)
{
    if (value.is(ValueKind::Integer)) {
        const int64_t v = value.asInteger();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max())
            return false;
        color = uint32_t(v);
        return true;
    }
    if (value.is(ValueKind::Identifier)) {
        for (const auto &[name, code] : kColorNames)
            if (streaming::equalsIgnoreCase(name, value.asText())) {
                color = code;
                return true;
            }
    }
    return false;
}

// Only integers inside the signed 32-bit range pass; 2147483648 or any non-integer value returns
// false with out unchanged.
bool Int32FromValue(const Value &value, int32_t &out)
{
    if (!value.is(ValueKind::Integer))
        return false;
    const int64_t v = value.asInteger();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    out = int32_t(v);
    return true;
}

void DescribeSpreadSheet(ClassSchema &schema)
{
    // Data is declared as an identifier because it names a holder rather than carrying bytes;
    // placement and event properties are accepted so that a form's text loads.
    schema.property("ControlData", kindBit(ValueKind::Binary))
        .property("Data", kindBit(ValueKind::Identifier))
        .ignorePlacementProperties()
        .ignoreEventProperties();
    if (designer())
        schema.property("SpreadSheetTitle", kindBit(ValueKind::String));
}

bool ReadSpreadSheetProperty(TSpreadSheet &sheet, const Property &property)
{
    // Paths compare without regard to case, as in the schema; ApplySpreadSheetProperties has
    // already checked the value kind, so asBinary is reached with a binary value.
    if (streaming::equalsIgnoreCase(property.path, "ControlData")) {
        const auto &bytes = property.value.asBinary();
        if (bytes.empty())
            return true;   // no saved state: the grid stays as it is
        // A temporary holder parses the bytes and loads the workbook into the sheet; the sheet's
        // own holder link is not touched.
        TSpreadSheetData holder;
        holder.ReadData(bytes);
        holder.LoadFromDataHolder(&sheet);
        return true;
    }
    // Returning true keeps Data from reaching an IStreamedComponent or the unknown-property error.
    if (streaming::equalsIgnoreCase(property.path, "Data"))
        return true;   // the loader keeps the component's own holder link
    if (designer() && streaming::equalsIgnoreCase(property.path, "SpreadSheetTitle")) {
        sheet.SpreadSheetTitle = QString::fromStdString(property.value.asText());
        return true;
    }
    return false;
}

void WriteSpreadSheetProperties(TSpreadSheet &sheet, ObjectNode &node)
{
    // The holder is written as a reference by its name (a holder without a
    // name cannot be referred to); the workbook then travels in the holder.
    if (sheet.Data()) {
        const std::string holderName = sheet.Data()->objectName().toStdString();
        if (streaming::isIdentifier(holderName))
            node.add("Data", Value::identifier(holderName));
    }
    if (designer() && !sheet.SpreadSheetTitle.isEmpty())
        node.add("SpreadSheetTitle", Value::string(sheet.SpreadSheetTitle.toStdString()));
    // When ControlDataStored reports false, the node ends after Data and SpreadSheetTitle, with no
    // ControlData.
    if (!sheet.ControlDataStored())
        return;
    TSpreadSheetData holder;
    holder.SaveToDataHolder(&sheet);
    // A holder without a stream still yields a ControlData entry with empty bytes, which
    // ReadSpreadSheetProperty later accepts without changing the grid.
    node.add("ControlData", Value::binary(holder.Stream() ? *holder.Stream() : TSpreadSheetData::Bytes{}));
}

bool ReadDataHolderProperty(TSpreadSheetData &holder, const Property &property)
{
    // Anything but a binary Data value is reported as not taken, leaving the holder unchanged.
    if (!streaming::equalsIgnoreCase(property.path, "Data") || !property.value.is(ValueKind::Binary))
        return false;
    holder.ReadData(property.value.asBinary());
    return true;
}

void WriteDataHolderProperties(const TSpreadSheetData &holder, ObjectNode &node,
                               const TSpreadSheetData *ancestor)
{
    // The ancestor defaults to null; when DataStored refuses or no stream exists, the node gets no
    // Data.
    if (holder.DataStored(ancestor) && holder.Stream())
        node.add("Data", Value::binary(*holder.Stream()));
}

namespace {

// Applies the properties of a spreadsheet's description in file order. The
// name of the holder that "Data" refers to goes to `dataReference` when the
// caller resolves it, and is dropped otherwise.
void ApplySpreadSheetProperties(TSpreadSheet &sheet, const ObjectNode &node, std::string *dataReference)
{
    // The schema is rebuilt on each call because it depends on the edition and on whether the
    // sheet implements IStreamedComponent, whose entries are added after the base ones.
    ClassSchema schema(className(sheet));
    DescribeSpreadSheet(schema);
    auto *extended = dynamic_cast<IStreamedComponent *>(&sheet);
    if (extended)
        extended->DescribeProperties(schema);

    for (const Property &p : node.properties) {
        // The first failing property throws; properties applied before it stay applied.
        if (auto err = schema.check(p))
            throw EReadError(err->message);
        // Placement properties and event bindings are accepted and dropped.
        if (schema.rule(p.path).use != streaming::PropertyUse::Stored)
            continue;
        // With a reference slot, Data is only recorded for later resolution; without one it
        // reaches ReadSpreadSheetProperty, which drops it.
        if (dataReference && streaming::equalsIgnoreCase(p.path, "Data")) {
            *dataReference = p.value.asText();
            continue;
        }
        if (ReadSpreadSheetProperty(sheet, p))
            continue;
        // The schema already rejects undeclared paths, so this throws only for a declared path
        // that neither the base reader nor the extension takes.
        if (!extended || !extended->ReadProperty(p))
            throw EReadError(streaming::unknownPropertyMessage(p.path));
    }
}

void ApplyDataHolderProperties(TSpreadSheetData &holder, const ObjectNode &node)
{
    ClassSchema schema("TSpreadSheetData");
    schema.property("Data", kindBit(ValueKind::Binary)).ignorePlacementProperties().ignoreEventProperties();
    for (const Property &p : node.properties) {
        if (auto err = schema.check(p))
            throw EReadError(err->message);
        // The return value is not needed: the schema admits only a binary Data as stored, which
        // ReadDataHolderProperty takes.
        if (schema.rule(p.path).use == streaming::PropertyUse::Stored)
            ReadDataHolderProperty(holder, p);
    }
}

bool isHolderClass(std::string_view name) { return streaming::equalsIgnoreCase(name, "TSpreadSheetData"); }

} // namespace

void LoadFromTextStream(TSpreadSheet &sheet, std::string_view text)
{
    // Syntax errors stop the reading before any property is applied, as the
    // whole text is converted first.
    streaming::ReadResult result = streaming::readComponentText(text);
    // Parsing failures throw here, before the sheet's name, holder link or loading flag change.
    if (!result)
        throw EReadError(result.message);

    const QString name = sheet.objectName();
    TSpreadSheetData *const holder = sheet.Data();
    // The holder is unlinked while properties apply, so they reach the sheet alone; Restore
    // relinks it.
    sheet.SetDataLink(nullptr);
    sheet.SetLoading(true);
    // Restore's destructor runs on normal return and when a property throws, so the sheet leaves
    // loading mode with its original name and holder. QPointer turns null if the holder is
    // destroyed meanwhile, so a deleted holder is not relinked.
    struct Restore {
        TSpreadSheet &sheet;
        QString name;
        QPointer<TSpreadSheetData> holder;
        ~Restore()
        {
            sheet.SetLoading(false);
            sheet.SetDataLink(holder);
            sheet.setObjectName(name);
        }
    } restore{sheet, name, holder};

    // Passing nullptr sends Data to ReadSpreadSheetProperty, which drops it, so the holder
    // captured above is kept.
    ApplySpreadSheetProperties(sheet, result.root, nullptr);
    // End of reading: the holder is detached here, so this only resets the
    // modified flag.
    sheet.Loaded();
}

void LoadFromTextFile(TSpreadSheet &sheet, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError("Cannot open file \"" + fileName.toStdString() + "\". " +
                         file.errorString().toStdString());
    // The size check rejects a file already over the limit; reading limit + 1 bytes then catches a
    // file that grew after the check, since more than limit bytes come back only when the content
    // exceeds it.
    const qint64 limit = qint64(streaming::ReadOptions{}.maxInputBytes);
    if (file.size() > limit)
        throw EReadError("Файл слишком велик: " + fileName.toStdString());
    const QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        throw EReadError("Файл слишком велик: " + fileName.toStdString());
    LoadFromTextStream(sheet, std::string_view(bytes.constData(), size_t(bytes.size())));
}

ObjectNode WriteComponent(TSpreadSheet &sheet)
{
    ObjectNode node;
    node.className = className(sheet);
    node.name = sheet.objectName().toStdString();
    // A name that is not a valid identifier is cleared, so the node is written unnamed.
    if (!streaming::isIdentifier(node.name))
        node.name.clear();
    WriteSpreadSheetProperties(sheet, node);
    if (auto *extended = dynamic_cast<IStreamedComponent *>(&sheet))
        extended->WriteProperties(node);
    return node;
}

ObjectNode WriteComponent(const TSpreadSheetData &holder)
{
    ObjectNode node;
    node.className = "TSpreadSheetData";
    node.name = holder.objectName().toStdString();
    if (!streaming::isIdentifier(node.name))
        node.name.clear();
    WriteDataHolderProperties(holder, node);
    return node;
}

ObjectNode WriteComponents(QObject &owner, const std::string &ownerClass)
{
    ObjectNode node;
    node.className = ownerClass;
    node.name = owner.objectName().toStdString();
    if (!streaming::isIdentifier(node.name))
        node.name.clear();
    // Only direct children are visited, in the owner's child order; children of other classes are
    // skipped.
    for (QObject *child : owner.children()) {
        if (auto *sheet = qobject_cast<TSpreadSheet *>(child))
            node.children.push_back(WriteComponent(*sheet));
        else if (auto *holder = qobject_cast<TSpreadSheetData *>(child))
            node.children.push_back(WriteComponent(*holder));
    }
    return node;
}

void LoadComponentsFromText(QObject &owner, std::string_view text)
{
    streaming::ReadResult result = streaming::readComponentText(text);
    if (!result)
        throw EReadError(result.message);

    // Each nested object is the owner's component of that name; a holder
    // that the owner lacks is created.
    struct Pending {
        TSpreadSheet *sheet;
        std::string dataReference;
    };
    std::vector<Pending> sheets;
    // EndLoading clears the loading flag of every spreadsheet still loading when the function
    // leaves, including when a later property or reference throws.
    struct EndLoading {
        std::vector<Pending> &sheets;
        ~EndLoading()
        {
            for (Pending &p : sheets)
                if (p.sheet->IsLoading())
                    p.sheet->SetLoading(false);
        }
    } endLoading{sheets};

    for (const ObjectNode &child : result.root.children) {
        const QString name = QString::fromStdString(child.name);
        // An empty name never finds a component, so an unnamed holder node creates a new holder
        // and an unnamed spreadsheet node throws.
        QObject *component = name.isEmpty() ? nullptr : owner.findChild<QObject *>(name, Qt::FindDirectChildrenOnly);
        if (!component && isHolderClass(child.className)) {
            // The owner becomes the QObject parent, which deletes the holder with itself.
            component = new TSpreadSheetData(&owner);
            component->setObjectName(name);
        }
        // Both the object type and the text's class name must match; a found component of another
        // class falls through to the error.
        if (auto *holder = qobject_cast<TSpreadSheetData *>(component); holder && isHolderClass(child.className)) {
            ApplyDataHolderProperties(*holder, child);
        } else if (auto *sheet = qobject_cast<TSpreadSheet *>(component);
                   sheet && streaming::equalsIgnoreCase(child.className, className(*sheet))) {
            sheet->SetLoading(true);
            sheets.push_back({sheet, {}});
            // The pointer into sheets.back() stays valid because nothing is appended to sheets
            // while the properties apply.
            ApplySpreadSheetProperties(*sheet, child, &sheets.back().dataReference);
        } else {
            throw EReadError("Компонент " + child.name + ": " + child.className + " не найден");
        }
    }
    // References are resolved once every component has been read; then each
    // spreadsheet ends its reading, which loads the content of its holder.
    for (Pending &p : sheets) {
        // A sheet whose text had no Data keeps its current holder link.
        if (p.dataReference.empty())
            continue;
        // Resolving after the loop lets a spreadsheet refer to a holder listed later in the text,
        // including one created above for that later node.
        auto *holder = owner.findChild<TSpreadSheetData *>(QString::fromStdString(p.dataReference),
                                                           Qt::FindDirectChildrenOnly);
        if (!holder)
            throw EReadError("Компонент " + p.dataReference + ", на который ссылается свойство Data, не найден");
        p.sheet->SetDataLink(holder);
    }
    // If resolution throws, no sheet reaches Loaded; EndLoading then only clears their flags.
    for (Pending &p : sheets)
        p.sheet->Loaded();
}

} // namespace ss
