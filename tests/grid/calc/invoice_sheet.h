#pragma once
// A self-checking invoice: quantities and prices as a person types them,
// sums, VAT, a count, lookups and the total in words. Every check cell of
// column H (rows 2 to 12) must evaluate TRUE, whatever the decimal mark of
// the locale. The formula tests use it, and so does the comparison with the
// office programs.

#include <vector>

namespace grid::calc::testing {

struct FixtureCell {
    const char *at;        // "B2"
    const char *content;   // as typed: "=..." a formula, anything else a value
};

inline const std::vector<FixtureCell> &invoiceSheet()
{
    static const std::vector<FixtureCell> cells = {
        {"A1", "Товар"}, {"B1", "Кол-во"}, {"C1", "Цена"}, {"D1", "Сумма"},
        {"A2", "Бумага"}, {"B2", "10"}, {"C2", "250.5"}, {"D2", "=B2*C2"},
        {"A3", "Ручки"}, {"B3", "25"}, {"C3", "17.2"}, {"D3", "=B3*C3"},
        {"A4", "Скрепки"}, {"B4", "3"}, {"C4", "45"}, {"D4", "=B4*C4"},
        {"A5", "Итого"}, {"B5", "=SUM(B2:B4)"}, {"D5", "=SUM(D2:D4)"},
        {"A6", "НДС 20%"}, {"D6", "=ROUND(D5*20%,2)"},
        {"A7", "Всего"}, {"D7", "=D5+D6"},
        {"A8", "Дороже 100"}, {"D8", "=COUNTIF(C2:C4,\">100\")"},
        {"A9", "Самый дешёвый"}, {"D9", "=INDEX(A2:A4,MATCH(MIN(C2:C4),C2:C4,0))"},
        {"A10", "Прописью"}, {"D10", "=\"Итого: \"&TEXT(D7,\"0.00\")&\" руб.\""},
        {"H2", "=D2=2505"},
        {"H3", "=D5=SUMPRODUCT(B2:B4,C2:C4)"},
        {"H4", "=B5=38"},
        {"H5", "=D6=ROUND((2505+430+135)*0.2,2)"},
        {"H6", "=D7=D5*1.2"},
        {"H7", "=D8=1"},
        {"H8", "=D9=\"Ручки\""},
        {"H9", "=D10=\"Итого: \"&TEXT(3684,\"0.00\")&\" руб.\""},
        {"H10", "=AND(ISNUMBER(D5),NOT(ISBLANK(A2)),ISTEXT(A1))"},
        {"H11", "=VLOOKUP(\"Ручки\",A2:D4,4,FALSE)=D3"},
        {"H12", "=AVERAGEIF(C2:C4,\"<100\",B2:B4)=14"},
    };
    return cells;
}

inline constexpr int kInvoiceFirstCheckRow = 2;
inline constexpr int kInvoiceLastCheckRow = 12;

} // namespace grid::calc::testing
