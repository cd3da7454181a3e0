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
    const size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

} // namespace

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
    schema.property("ControlData", kindBit(ValueKind::Binary))
        .property("Data", kindBit(ValueKind::Identifier))
        .ignorePlacementProperties()
        .ignoreEventProperties();
    if (designer())
        schema.property("SpreadSheetTitle", kindBit(ValueKind::String));
}

bool ReadSpreadSheetProperty(TSpreadSheet &sheet, const Property &property)
{
    if (streaming::equalsIgnoreCase(property.path, "ControlData")) {
        const auto &bytes = property.value.asBinary();
        if (bytes.empty())
            return true;   // no saved state: the grid stays as it is
        TSpreadSheetData holder;
        holder.ReadData(bytes);
        holder.LoadFromDataHolder(&sheet);
        return true;
    }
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
    if (designer() && !sheet.SpreadSheetTitle.isEmpty())
        node.add("SpreadSheetTitle", Value::string(sheet.SpreadSheetTitle.toStdString()));
    if (!sheet.ControlDataStored())
        return;
    TSpreadSheetData holder;
    holder.SaveToDataHolder(&sheet);
    node.add("ControlData", Value::binary(holder.Stream() ? *holder.Stream() : TSpreadSheetData::Bytes{}));
}

bool ReadDataHolderProperty(TSpreadSheetData &holder, const Property &property)
{
    if (!streaming::equalsIgnoreCase(property.path, "Data") || !property.value.is(ValueKind::Binary))
        return false;
    holder.ReadData(property.value.asBinary());
    return true;
}

void WriteDataHolderProperties(const TSpreadSheetData &holder, ObjectNode &node,
                               const TSpreadSheetData *ancestor)
{
    if (holder.DataStored(ancestor) && holder.Stream())
        node.add("Data", Value::binary(*holder.Stream()));
}

void LoadFromTextStream(TSpreadSheet &sheet, std::string_view text)
{
    // Syntax errors stop the reading before any property is applied, as the
    // whole text is converted first.
    streaming::ReadResult result = streaming::readComponentText(text);
    if (!result)
        throw EReadError(result.message);

    const QString name = sheet.objectName();
    TSpreadSheetData *const holder = sheet.Data();
    sheet.SetDataLink(nullptr);
    sheet.SetLoading(true);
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

    ClassSchema schema(className(sheet));
    DescribeSpreadSheet(schema);
    auto *extended = dynamic_cast<IStreamedComponent *>(&sheet);
    if (extended)
        extended->DescribeProperties(schema);

    for (const Property &p : result.root.properties) {
        if (auto err = schema.check(p))
            throw EReadError(err->message);
        // Placement properties and event bindings are accepted and dropped.
        if (schema.rule(p.path).use != streaming::PropertyUse::Stored)
            continue;
        if (ReadSpreadSheetProperty(sheet, p))
            continue;
        if (!extended || !extended->ReadProperty(p))
            throw EReadError(streaming::unknownPropertyMessage(p.path));
    }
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
    if (!streaming::isIdentifier(node.name))
        node.name.clear();
    WriteSpreadSheetProperties(sheet, node);
    if (auto *extended = dynamic_cast<IStreamedComponent *>(&sheet))
        extended->WriteProperties(node);
    return node;
}

} // namespace ss
