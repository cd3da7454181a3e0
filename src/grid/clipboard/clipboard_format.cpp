/*
 * Turns a sheet block into the two clipboard forms and reads both back. toTsv and capture first
 * narrow the block with usedPart. capture gathers each kept cell's value, formula and merged
 * settings into a ClipBlock, which toNative writes as compact JSON and fromNative rebuilds after
 * checking sizes, kinds, offsets, settings and merged areas. parseTsv splits text from other
 * programs into rows of fields and accepts the quoting that quoteField writes. The two readers
 * report a refusal through *error when that pointer is given.
 */
#include "grid/clipboard/clipboard_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>

namespace grid::clip {

namespace {

// A field is quoted only when it holds a tab or line break, which would otherwise split it, or
// starts with a double quote, which parseTsv would read as an opening quote. Inner quotes are
// doubled, so `"x` goes out as `"""x"`. `say "hi"` goes out unchanged, because parseTsv takes a
// quote after the first character literally.
QString quoteField(const QString &f)
{
    if (!f.contains(QLatin1Char('\t')) && !f.contains(QLatin1Char('\n')) && !f.contains(QLatin1Char('\r')) &&
        !f.startsWith(QLatin1Char('"')))
        return f;
    QString q = f;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// The cell's settings from all four levels, the nearest level winning.
StyleEntries effectiveStyle(const Workbook &wb, int s, int c, int r)
{
    const Sheet &sh = wb.sheet(s);
    std::map<MemberId, Variant> out;
    // The levels are visited sheet, column, row, cell, so a later level overwrites an earlier one
    // for the same member. The map also leaves the result sorted by member id.
    for (StyleId id : {sh.sheetStyle(), sh.columnStyle(c), sh.rowStyle(r), sh.cellStyle(c, r)})
        for (const auto &[m, v] : wb.styles().entries(id))
            out[m] = v;
    return StyleEntries(out.begin(), out.end());
}

// Integers travel as decimal strings because JSON numbers are read back as doubles, which cannot
// hold every 64-bit integer. Other variant types give a null value, and toNative leaves that
// setting out.
QJsonValue variantToJson(const Variant &v)
{
    switch (v.type()) {
    case Variant::Type::Bool: return QJsonObject{{"b", v.toBool()}};
    case Variant::Type::Int: return QJsonObject{{"i", QString::number(v.toInt())}};
    case Variant::Type::Double: return QJsonObject{{"d", v.toDouble()}};
    case Variant::Type::String: return QJsonObject{{"s", QString::fromStdString(v.toString())}};
    default: return QJsonValue();
    }
}

// Keys are tried in the order b, i, d, s, and the first with the right JSON type wins. An "i"
// string that is not an integer yields nothing; it does not fall through to the later keys.
std::optional<Variant> variantFromJson(const QJsonValue &j)
{
    if (!j.isObject())
        return std::nullopt;
    QJsonObject o = j.toObject();
    if (o.contains("b") && o["b"].isBool())
        return Variant(o["b"].toBool());
    if (o.contains("i") && o["i"].isString()) {
        bool ok = false;
        qlonglong v = o["i"].toString().toLongLong(&ok);
        return ok ? std::optional<Variant>(Variant(int64_t(v))) : std::nullopt;
    }
    if (o.contains("d") && o["d"].isDouble())
        return Variant(o["d"].toDouble());
    if (o.contains("s") && o["s"].isString())
        return Variant(o["s"].toString().toStdString());
    return std::nullopt;
}

// A registered member is accepted only when its scope is the cell. An id with no member record is
// accepted only within the border range from key::BorderLeftStyle to key::BorderBottomColor. Every
// other id is refused.
bool knownSetting(MemberId id)
{
    if (const MemberInfo *info = findMember(id))
        return info->scope == MemberScope::Cell;
    return id >= key::BorderLeftStyle && id <= key::BorderBottomColor;
}

} // namespace

QString toTsv(const Workbook &wb, int s, const Rect &block)
{
    // Every cell of the narrowed block yields a field, empty cells as empty fields, so the columns
    // line up. Each row ends with CR LF, the last one included.
    Rect b = wb.sheet(s).usedPart(block);
    QString out;
    for (int r = b.row1; r <= b.row2; ++r) {
        for (int c = b.col1; c <= b.col2; ++c) {
            if (c > b.col1)
                out += QLatin1Char('\t');
            out += quoteField(QString::fromStdString(wb.displayText(s, c, r)));
        }
        out += QLatin1String("\r\n");
    }
    return out;
}

ClipBlock capture(const Workbook &wb, int s, const Rect &block)
{
    // The size check multiplies in 64 bits so a huge block cannot overflow int before the
    // comparison. An empty or oversized block gives a default ClipBlock, with zero size and an
    // unknown origin.
    Rect b = wb.sheet(s).usedPart(block);
    ClipBlock out;
    out.cols = b.width();
    out.rows = b.height();
    if (b.empty() || (long long)out.cols * out.rows > kMaxCells)
        return ClipBlock{};
    out.originCol = b.col1;
    out.originRow = b.row1;
    const Sheet &sh = wb.sheet(s);
    for (int r = b.row1; r <= b.row2; ++r)
        for (int c = b.col1; c <= b.col2; ++c) {
            ClipCell cc;
            cc.dc = c - b.col1;
            cc.dr = r - b.row1;
            CellValue v = sh.value(c, r);
            cc.kind = v.kind;
            cc.number = v.number;
            cc.text = std::string(v.text);
            cc.formula = std::string(sh.formula(c, r));
            cc.style = effectiveStyle(wb, s, c, r);
            // A cell is kept only if it has a value, a formula or at least one effective setting.
            if (cc.kind != ValueKind::Empty || !cc.formula.empty() || !cc.style.empty())
                out.cells.push_back(std::move(cc));
        }
    // Only merged areas lying wholly inside the block are kept, shifted to offsets from the
    // block's corner. An area that crosses the block's edge is left out.
    for (const Rect &m : sh.merges().overlapping(b))
        if (m.col1 >= b.col1 && m.col2 <= b.col2 && m.row1 >= b.row1 && m.row2 <= b.row2)
            out.merges.push_back({m.col1 - b.col1, m.row1 - b.row1, m.col2 - b.col1, m.row2 - b.row1});
    return out;
}

QByteArray toNative(const ClipBlock &b)
{
    QJsonArray cells;
    for (const ClipCell &c : b.cells) {
        // "n" is written only for numbers and booleans and "t" only for texts and errors, which
        // matches what ClipCell::value reads for each kind.
        QJsonObject o{{"c", c.dc}, {"r", c.dr}, {"k", int(c.kind)}};
        if (c.kind == ValueKind::Number || c.kind == ValueKind::Bool)
            o["n"] = c.number;
        if (c.kind == ValueKind::Text || c.kind == ValueKind::Error)
            o["t"] = QString::fromStdString(c.text);
        if (!c.formula.empty())
            o["f"] = QString::fromStdString(c.formula);
        // Settings go out as [id, value] pairs. A pair is skipped when variantToJson cannot
        // express its value and returns null.
        QJsonArray st;
        for (const auto &[id, v] : c.style) {
            QJsonValue jv = variantToJson(v);
            if (!jv.isNull())
                st.append(QJsonArray{id, jv});
        }
        if (!st.isEmpty())
            o["s"] = st;
        cells.append(o);
    }
    QJsonArray merges;
    for (const Rect &m : b.merges)
        merges.append(QJsonArray{m.col1, m.row1, m.col2, m.row2});
    QJsonObject root{{"format", "grid-cells"}, {"version", 1}, {"cols", b.cols}, {"rows", b.rows},
                     {"cells", cells}, {"merges", merges}};
    // The origin is written only when both coordinates are known. fromNative reads a missing "oc"
    // or "or" as -1.
    if (b.originCol >= 0 && b.originRow >= 0) {
        root["oc"] = b.originCol;
        root["or"] = b.originRow;
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<ClipBlock> fromNative(const QByteArray &bytes, std::string *error)
{
    auto fail = [&](const char *msg) -> std::optional<ClipBlock> {
        if (error)
            *error = msg;
        return std::nullopt;
    };
    // The byte cap is checked before parsing, so oversized input never reaches the JSON parser.
    if (bytes.size() > kMaxBytes)
        return fail("clipboard data too large");
    QJsonParseError pe;
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        return fail("clipboard data is not a cell block");
    QJsonObject root = doc.object();
    if (root["format"].toString() != QLatin1String("grid-cells") || root["version"].toInt() != 1)
        return fail("unknown clipboard format version");
    ClipBlock b;
    // A missing or non-numeric size defaults to -1 and fails the range test below. The 64-bit
    // product keeps the kMaxCells test exact even for the largest allowed column and row counts.
    b.cols = root["cols"].toInt(-1);
    b.rows = root["rows"].toInt(-1);
    if (b.cols < 1 || b.rows < 1 || b.cols > kMaxColumns || b.rows > kMaxRows ||
        (long long)b.cols * b.rows > kMaxCells)
        return fail("bad block size");
    b.originCol = root["oc"].toInt(-1);
    b.originRow = root["or"].toInt(-1);
    // A bad origin is not an error. Both coordinates fall back to -1, and the block stays usable
    // with an unknown source.
    if (b.originCol < 0 || b.originRow < 0 || b.originCol >= kMaxColumns || b.originRow >= kMaxRows)
        b.originCol = b.originRow = -1;
    QJsonArray cells = root["cells"].toArray();
    // More entries than the block has positions cannot all be distinct cells, so this caps the
    // work before any cell is read.
    if (cells.size() > b.cols * (long long)b.rows)
        return fail("too many cells");
    for (const QJsonValue &jv : cells) {
        QJsonObject o = jv.toObject();
        ClipCell c;
        c.dc = o["c"].toInt(-1);
        c.dr = o["r"].toInt(-1);
        if (c.dc < 0 || c.dr < 0 || c.dc >= b.cols || c.dr >= b.rows)
            return fail("cell outside the block");
        // Only kinds 0 through int(ValueKind::Error) are accepted. The number and the text are
        // read for every kind, and ClipCell::value picks the one that counts.
        int k = o["k"].toInt(-1);
        if (k < 0 || k > int(ValueKind::Error))
            return fail("bad value kind");
        c.kind = ValueKind(k);
        c.number = o["n"].toDouble();
        c.text = o["t"].toString().toStdString();
        c.formula = o["f"].toString().toStdString();
        // A malformed pair refuses the whole block. A well-formed pair whose value cannot be read,
        // or whose id knownSetting rejects, is only dropped.
        for (const QJsonValue &e : o["s"].toArray()) {
            QJsonArray pair = e.toArray();
            if (pair.size() != 2 || !pair[0].isDouble())
                return fail("bad setting");
            MemberId id = pair[0].toInt();
            std::optional<Variant> v = variantFromJson(pair[1]);
            if (!v || !knownSetting(id))
                continue;   // settings we do not know are dropped, not trusted
            c.style.emplace_back(id, *v);
        }
        b.cells.push_back(std::move(c));
    }
    for (const QJsonValue &jv : root["merges"].toArray()) {
        QJsonArray a = jv.toArray();
        if (a.size() != 4)
            return fail("bad merged area");
        Rect m{a[0].toInt(-1), a[1].toInt(-1), a[2].toInt(-1), a[3].toInt(-1)};
        // Each merged area must have ordered corners and lie inside the block. A missing
        // coordinate reads as -1 and fails.
        if (m.col1 < 0 || m.row1 < 0 || m.col2 < m.col1 || m.row2 < m.row1 || m.col2 >= b.cols || m.row2 >= b.rows)
            return fail("bad merged area");
        b.merges.push_back(m);
    }
    return b;
}

std::vector<QStringList> parseTsv(const QString &text, std::string *error)
{
    std::vector<QStringList> rows;
    // The limit is half the byte cap because a QString counts two-byte units, which keeps the text
    // within kMaxBytes. Empty input gives no rows.
    if (text.size() > kMaxBytes / 2) {
        if (error)
            *error = "clipboard text too large";
        return rows;
    }
    QStringList row;
    QString field;
    long long cells = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool fieldStarted = false;
    // Each field ends here and is counted, empty ones included, so the kMaxCells check bounds
    // every field created.
    auto endField = [&] {
        row.append(field);
        field.clear();
        fieldStarted = false;
        ++cells;
    };
    auto endRow = [&] {
        endField();
        rows.push_back(row);
        row.clear();
    };
    while (i < n) {
        QChar ch = text[i];
        // A quote opens a quoted field only at the very start of a field. A quote met later is an
        // ordinary character.
        if (!fieldStarted && field.isEmpty() && ch == QLatin1Char('"')) {
            // Quoted field: up to the closing quote; "" is one quote.
            qsizetype j = i + 1;
            QString q;
            bool closed = false;
            while (j < n) {
                if (text[j] == QLatin1Char('"')) {
                    if (j + 1 < n && text[j + 1] == QLatin1Char('"')) {
                        q += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                q += text[j++];
            }
            // The closing quote must be followed by a tab, a line break or the end of the text.
            // `"a"b` fails this test, so the scan restarts at the opening quote and the field is
            // the literal four characters `"a"b`.
            if (closed && (j == n || text[j] == QLatin1Char('\t') || text[j] == QLatin1Char('\n') ||
                           text[j] == QLatin1Char('\r'))) {
                field = q;
                fieldStarted = true;
                i = j;
                continue;
            }
            // Not a well-formed quoted field: take the quote literally.
        }
        fieldStarted = true;
        if (ch == QLatin1Char('\t')) {
            endField();
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            // CR LF counts as one row end, and a lone CR or LF ends a row too.
            if (ch == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRow();
        } else {
            field += ch;
        }
        ++i;
        if (cells > kMaxCells) {
            if (error)
                *error = "clipboard text has too many cells";
            return {};
        }
    }
    // A trailing line break has already ended the last row, so nothing is pending and no empty row
    // is added: "a\tb\r\n" gives one row [a, b]. "a\t" leaves [a] pending and gives [a, ""].
    if (fieldStarted || !row.isEmpty() || !field.isEmpty())
        endRow();
    return rows;
}

} // namespace grid::clip
