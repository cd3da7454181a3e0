// .xlsx reader: the package through minizip (every part capped), the parts
// through pugixml.

#include "grid/io/office/xls_biff.h"
#include "grid/io/office/xlsx.h"
#include "grid/io/office/xlsx_common.h"
#include "grid/io/office/zip_io.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

namespace grid::office {

namespace {

constexpr size_t kMaxPart = size_t(256) << 20;

bool parseDouble(std::string_view s, double &out)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

long attrInt(const pugi::xml_node &n, const char *name, long def)
{
    pugi::xml_attribute a = n.attribute(name);
    if (!a)
        return def;
    double d;
    if (!parseDouble(a.value(), d) || d < -2e9 || d > 2e9)
        return def;
    return long(d);
}

bool attrBool(const pugi::xml_node &n, const char *name)
{
    std::string_view v = n.attribute(name).value();
    return v == "1" || v == "true";
}

// Colours of the default theme (light 1, dark 1, light 2, dark 2, accents)
// as 0x00BBGGRR; index 0 and 1 are swapped in cell formats as office
// programs do.
constexpr uint32_t kTheme[] = {0xFFFFFF, 0x000000, 0xE1ECEE, 0x7D491F, 0xBD814F,
                               0x4D50C0, 0x59BB9B, 0xA26480, 0xC6AC4B, 0x4696F7};

bool colorOf(const pugi::xml_node &n, uint32_t &out)
{
    if (!n)
        return false;
    if (pugi::xml_attribute rgb = n.attribute("rgb")) {
        std::string_view v = rgb.value();
        if (v.size() == 8)
            v.remove_prefix(2);
        uint32_t x = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), x, 16);
        if (ec != std::errc() || v.size() != 6)
            return false;
        out = ((x >> 16) & 0xFF) | (x & 0xFF00) | ((x & 0xFF) << 16);
        return true;
    }
    if (pugi::xml_attribute idx = n.attribute("indexed")) {
        const long i = attrInt(n, "indexed", -1);
        if (i >= 8 && i < 64) {
            out = kDefaultPalette[i - 8];
            return true;
        }
        if (i >= 0 && i < 8) {
            out = i == 1 ? 0xFFFFFF : 0;
            return true;
        }
        return false;
    }
    if (n.attribute("theme")) {
        const long i = attrInt(n, "theme", -1);
        if (i >= 0 && i < 10) {
            out = kTheme[i];
            return true;
        }
    }
    return false;
}

std::string textOf(const pugi::xml_node &si)
{
    // Plain <t>, or rich runs <r><t>; phonetic runs are skipped.
    if (pugi::xml_node t = si.child("t"))
        return xlsx::unescapeOoxml(t.text().get());
    std::string out;
    for (pugi::xml_node r : si.children("r"))
        out += xlsx::unescapeOoxml(r.child("t").text().get());
    return out;
}

std::string resolve(const std::string &base, std::string_view target)
{
    if (!target.empty() && target.front() == '/')
        return std::string(target.substr(1));
    std::string dir = base.substr(0, base.rfind('/') + 1);
    std::string t(target);
    while (t.rfind("../", 0) == 0) {
        t.erase(0, 3);
        if (!dir.empty())
            dir.pop_back();
        dir = dir.substr(0, dir.rfind('/') + 1);
    }
    return dir + t;
}

bool load(zip::Reader &zr, const std::string &name, pugi::xml_document &doc, std::string &error, bool required)
{
    std::string text;
    if (!zr.has(name)) {
        if (required)
            error = "в пакете нет части " + name;
        return !required;
    }
    if (!zr.read(name, text, kMaxPart, error))
        return false;
    pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        error = name + ": " + r.description();
        return false;
    }
    return true;
}

} // namespace

bool readXlsx(std::span<const uint8_t> file, Book &book, std::string &error)
{
    book = Book{};
    if (file.size() < 4 || file[0] != 'P' || file[1] != 'K') {
        error = "файл не является книгой Excel (XLSX)";
        return false;
    }
    zip::Reader zr;
    if (!zr.open(file, error))
        return false;
    std::string wbPath = "xl/workbook.xml";
    {
        pugi::xml_document rels;
        if (load(zr, "_rels/.rels", rels, error, false))
            for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
                if (std::string_view(r.attribute("Type").value()).ends_with("/officeDocument"))
                    wbPath = resolve("", r.attribute("Target").value());
    }
    pugi::xml_document wbDoc;
    if (!load(zr, wbPath, wbDoc, error, true))
        return false;
    pugi::xml_node wbNode = wbDoc.child("workbook");
    if (!wbNode) {
        error = "в пакете нет книги";
        return false;
    }
    const std::string relsPath = wbPath.substr(0, wbPath.rfind('/') + 1) + "_rels/" +
                                 wbPath.substr(wbPath.rfind('/') + 1) + ".rels";
    std::map<std::string, std::string> targets;
    std::string stylesPath, sstPath;
    {
        pugi::xml_document rels;
        if (!load(zr, relsPath, rels, error, true))
            return false;
        for (pugi::xml_node r : rels.child("Relationships").children("Relationship")) {
            const std::string target = resolve(wbPath, r.attribute("Target").value());
            targets[r.attribute("Id").value()] = target;
            std::string_view type = r.attribute("Type").value();
            if (type.ends_with("/styles"))
                stylesPath = target;
            else if (type.ends_with("/sharedStrings"))
                sstPath = target;
        }
    }
    const bool date1904 = attrBool(wbNode.child("workbookPr"), "date1904");
    book.activeSheet = int(attrInt(wbNode.child("bookViews").child("workbookView"), "activeTab", 0));

    // Shared strings.
    std::vector<std::string> sst;
    if (!sstPath.empty()) {
        pugi::xml_document d;
        if (!load(zr, sstPath, d, error, false))
            return false;
        for (pugi::xml_node si : d.child("sst").children("si"))
            sst.push_back(textOf(si));
    }
    // Styles -> looks.
    std::vector<uint32_t> xfLook;
    {
        pugi::xml_document d;
        if (!stylesPath.empty() && !load(zr, stylesPath, d, error, false))
            return false;
        pugi::xml_node ss = d.child("styleSheet");
        std::map<long, std::string> numFmts;
        for (pugi::xml_node f : ss.child("numFmts").children("numFmt"))
            numFmts[attrInt(f, "numFmtId", -1)] = f.attribute("formatCode").value();
        std::vector<FontSpec> fonts;
        for (pugi::xml_node f : ss.child("fonts").children("font")) {
            FontSpec fs;
            if (pugi::xml_node nm = f.child("name"))
                fs.name = nm.attribute("val").value();
            double sz;
            if (parseDouble(f.child("sz").attribute("val").value(), sz) && sz > 0 && sz < 500)
                fs.size = sz;
            auto flag = [&](const char *tag) {
                pugi::xml_node t = f.child(tag);
                if (!t)
                    return false;
                std::string_view v = t.attribute("val").value();
                return v.empty() || v == "1" || v == "true" || (std::strcmp(tag, "u") == 0 && v != "none");
            };
            fs.bold = flag("b");
            fs.italic = flag("i");
            fs.strikeOut = flag("strike");
            fs.underline = flag("u");
            uint32_t c;
            if (colorOf(f.child("color"), c))
                fs.color = c;
            fonts.push_back(fs);
            if (fonts.size() > kMaxLooks)
                break;
        }
        std::vector<uint32_t> fills;
        for (pugi::xml_node f : ss.child("fills").children("fill")) {
            pugi::xml_node p = f.child("patternFill");
            std::string_view type = p.attribute("patternType").value();
            uint32_t c = kNoColor;
            if (!type.empty() && type != "none" && type != "gray125") {
                uint32_t fg;
                if (colorOf(p.child("fgColor"), fg))
                    c = fg;
            }
            fills.push_back(c);
            if (fills.size() > kMaxLooks)
                break;
        }
        std::vector<std::array<BorderLine, 4>> borders;
        for (pugi::xml_node b : ss.child("borders").children("border")) {
            std::array<BorderLine, 4> lines{};
            const char *names[4] = {"left", "right", "top", "bottom"};
            for (int k = 0; k < 4; ++k) {
                pugi::xml_node side = b.child(names[k]);
                std::string_view style = side.attribute("style").value();
                for (int os = 1; os < 14; ++os)
                    if (style == xlsx::kBorderStyles[os]) {
                        lines[size_t(k)].style = gridBorderStyle(os);
                        uint32_t c = 0;
                        colorOf(side.child("color"), c);
                        lines[size_t(k)].color = c;
                    }
            }
            borders.push_back(lines);
            if (borders.size() > kMaxLooks)
                break;
        }
        for (pugi::xml_node x : ss.child("cellXfs").children("xf")) {
            Look l;
            const long fi = attrInt(x, "fontId", 0), fl = attrInt(x, "fillId", 0), bi = attrInt(x, "borderId", 0);
            if (fi >= 0 && size_t(fi) < fonts.size())
                l.font = fonts[size_t(fi)];
            if (fl >= 0 && size_t(fl) < fills.size())
                l.fill = fills[size_t(fl)];
            if (bi >= 0 && size_t(bi) < borders.size())
                std::copy(borders[size_t(bi)].begin(), borders[size_t(bi)].end(), l.border);
            const long nf = attrInt(x, "numFmtId", 0);
            if (auto it = numFmts.find(nf); it != numFmts.end())
                lookFromFormatCode(it->second, l);
            else if (nf >= 0 && nf < 50)
                lookFromFormatCode(builtinFormatCode(int(nf)), l);
            pugi::xml_node a = x.child("alignment");
            std::string_view h = a.attribute("horizontal").value();
            if (h == "left")
                l.hAlign = 0;
            else if (h == "right")
                l.hAlign = 1;
            else if (h == "center" || h == "centerContinuous")
                l.hAlign = 2;
            std::string_view v = a.attribute("vertical").value();
            l.vAlign = v == "top" ? 0 : v == "center" ? 2 : 1;
            l.wrap = attrBool(a, "wrapText");
            if (book.looks.size() >= kMaxLooks) {
                xfLook.push_back(0);
                continue;
            }
            xfLook.push_back(book.addLook(l));
        }
    }
    auto lookOf = [&](long s) -> uint32_t {
        return s >= 0 && size_t(s) < xfLook.size() ? xfLook[size_t(s)] : 0;
    };

    size_t totalCells = 0;
    for (pugi::xml_node sh : wbNode.child("sheets").children("sheet")) {
        if (book.sheets.size() >= size_t(kMaxSheets))
            break;
        auto it = targets.find(sh.attribute("r:id").value());
        if (it == targets.end()) {
            error = "лист без части";
            return false;
        }
        pugi::xml_document d;
        if (!load(zr, it->second, d, error, true))
            return false;
        pugi::xml_node ws = d.child("worksheet");
        if (!ws)   // a chart sheet or something else: skipped
            continue;
        BookSheet bs;
        bs.name = sh.attribute("name").value();
        pugi::xml_node fmt = ws.child("sheetFormatPr");
        double dv;
        if (parseDouble(fmt.attribute("defaultColWidth").value(), dv) && dv > 0 && dv < 256)
            bs.defaultWidth = std::round(std::max(0.0, dv - kColumnPadding) * 100) / 100;
        else if (parseDouble(fmt.attribute("baseColWidth").value(), dv) && dv > 0 && dv < 256)
            bs.defaultWidth = dv;
        if (parseDouble(fmt.attribute("defaultRowHeight").value(), dv) && dv > 0 && dv < 410)
            bs.defaultHeight = dv;
        std::vector<char> hiddenCol(kXlsxMaxCols, 0);
        for (pugi::xml_node c : ws.child("cols").children("col")) {
            const long c1 = attrInt(c, "min", 0) - 1, c2 = std::min<long>(attrInt(c, "max", 0) - 1, kXlsxMaxCols - 1);
            if (c1 < 0 || c2 < c1)
                continue;
            double w = -1;
            if (parseDouble(c.attribute("width").value(), dv) && dv >= 0 && dv < 256 &&
                (attrBool(c, "customWidth") || (!c.attribute("customWidth") && !attrBool(c, "hidden"))))
                w = std::round(std::max(0.0, dv - kColumnPadding) * 100) / 100;
            const bool hidden = attrBool(c, "hidden");
            if (c2 - c1 > 1024 && w < 0 && !hidden)
                continue;
            for (long k = c1; k <= c2; ++k) {
                if (w >= 0)
                    bs.widths[int(k)] = w;
                if (hidden)
                    hiddenCol[size_t(k)] = 1;
            }
        }
        for (int k = 0; k < kXlsxMaxCols; ++k)
            if (hiddenCol[size_t(k)])
                bs.hiddenCols.push_back(k);
        if (pugi::xml_node pane = ws.child("sheetViews").child("sheetView").child("pane")) {
            std::string_view state = pane.attribute("state").value();
            if (state == "frozen" || state == "frozenSplit") {
                bs.frozenCols = int(std::clamp<long>(attrInt(pane, "xSplit", 0), 0, kXlsxMaxCols - 1));
                bs.frozenRows = int(std::clamp<long>(attrInt(pane, "ySplit", 0), 0, kXlsxMaxRows - 1));
            }
        }
        int nextRow = 0;
        for (pugi::xml_node row : ws.child("sheetData").children("row")) {
            const long r = attrInt(row, "r", nextRow + 1) - 1;
            if (r < 0 || r >= kXlsxMaxRows)
                continue;
            nextRow = int(r) + 1;
            if (attrBool(row, "customHeight") && parseDouble(row.attribute("ht").value(), dv) && dv >= 0 && dv < 410)
                bs.heights[int(r)] = dv;
            if (attrBool(row, "hidden"))
                bs.hiddenRows.push_back(int(r));
            int nextCol = 0;
            for (pugi::xml_node c : row.children("c")) {
                int col = nextCol, rr = int(r);
                if (pugi::xml_attribute ref = c.attribute("r"))
                    if (!xlsx::parseCellRef(ref.value(), col, rr))
                        continue;
                if (col >= kXlsxMaxCols || rr != int(r))
                    continue;
                nextCol = col + 1;
                if (++totalCells > kMaxCells) {
                    error = "слишком много ячеек";
                    return false;
                }
                BookCell bc;
                bc.row = int(r);
                bc.col = col;
                bc.look = lookOf(attrInt(c, "s", 0));
                std::string_view t = c.attribute("t").value();
                pugi::xml_node v = c.child("v");
                const char *vt = v.text().get();
                if (t == "s") {
                    double idx;
                    bc.kind = ValueKind::Text;
                    if (parseDouble(vt, idx) && idx >= 0 && idx < double(sst.size()))
                        bc.text = sst[size_t(idx)];
                } else if (t == "str") {
                    bc.kind = ValueKind::Text;
                    bc.text = xlsx::unescapeOoxml(vt);
                } else if (t == "inlineStr") {
                    bc.kind = ValueKind::Text;
                    bc.text = textOf(c.child("is"));
                } else if (t == "b") {
                    bc.kind = ValueKind::Bool;
                    bc.number = std::string_view(vt) == "1" || std::string_view(vt) == "true";
                } else if (t == "e") {
                    bc.kind = ValueKind::Error;
                    bc.text = vt;
                    if (errorText(errorCode(bc.text)) != bc.text)
                        bc.text = "#VALUE!";
                } else if (v) {
                    double d;
                    if (parseDouble(vt, d)) {
                        bc.kind = ValueKind::Number;
                        bc.number = d;
                        if (date1904 && book.looks[bc.look].cellType == celltype::Date)
                            bc.number += 1462;
                    }
                }
                if (pugi::xml_node f = c.child("f")) {
                    std::string_view ft = f.attribute("t").value();
                    if (ft.empty() || ft == "normal")
                        bc.formula = xlsx::unescapeOoxml(f.text().get());
                }
                bs.cells.push_back(std::move(bc));
            }
        }
        size_t mergeCount = 0, mergeBuckets = 0;
        for (pugi::xml_node m : ws.child("mergeCells").children("mergeCell")) {
            std::string_view ref = m.attribute("ref").value();
            const size_t colon = ref.find(':');
            Rect a;
            if (colon == std::string_view::npos || !xlsx::parseCellRef(ref.substr(0, colon), a.col1, a.row1) ||
                !xlsx::parseCellRef(ref.substr(colon + 1), a.col2, a.row2))
                continue;
            if (a.col2 >= a.col1 && a.row2 >= a.row1 && a.col2 < kXlsxMaxCols && a.row2 < kXlsxMaxRows &&
                (a.col2 > a.col1 || a.row2 > a.row1) && acceptMerge(a, mergeCount, mergeBuckets))
                bs.merges.push_back(a);
        }
        sortCells(bs.cells);
        std::sort(bs.hiddenCols.begin(), bs.hiddenCols.end());
        bs.hiddenCols.erase(std::unique(bs.hiddenCols.begin(), bs.hiddenCols.end()), bs.hiddenCols.end());
        std::sort(bs.hiddenRows.begin(), bs.hiddenRows.end());
        bs.hiddenRows.erase(std::unique(bs.hiddenRows.begin(), bs.hiddenRows.end()), bs.hiddenRows.end());
        book.sheets.push_back(std::move(bs));
    }
    if (book.sheets.empty()) {
        error = "в книге нет рабочих листов";
        return false;
    }
    book.activeSheet = std::clamp(book.activeSheet, 0, int(book.sheets.size()) - 1);
    return true;
}

} // namespace grid::office
