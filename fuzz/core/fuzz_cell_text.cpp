// Text from outside (typed by users, read from data files) written into cells
// of every type through the dispatch interface, then read back in every form.
// Nothing may crash, the store must stay sound, and an edit cell must give
// back exactly the text it was given.

#include "grid/core/grid_control.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    using namespace grid;
    static const int types[] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string text(reinterpret_cast<const char *>(data), size);
    GridControl g;
    g.setProperty(member::AddressedSheet, 1);
    g.setProperty(member::Row, 1);
    int col = 1;
    for (int t : types) {
        g.setProperty(member::Col, col);
        g.setProperty(member::CellType, t);
        g.setProperty(member::Value, text);
        std::string shown = g.getProperty(member::Text).toString();
        std::string stored = g.getProperty(member::Value).toString();
        if (t == celltype::Edit && !(text.size() > 1 && text[0] == '=') && stored != text)
            std::abort();   // an edit cell lost what it was given
        VariantList args{col, 1, 0.0};
        g.invoke(member::GetFloat, args);
        args = {col, 1, 0};
        g.invoke(member::GetInteger, args);
        g.setProperty(member::Text, shown);   // the displayed form written back
        g.getProperty(member::Value);
        g.setProperty(member::Text, text);
        ++col;
    }
    if (!g.workbook().check().empty())
        std::abort();
    // The variant's own conversions of the text.
    Variant v(text);
    v.toDouble();
    v.toInt();
    v.toBool();
    v.toDate();
    v.isNumeric();
    return 0;
}
