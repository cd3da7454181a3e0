#pragma once
// A grid control driven through its dispatch interface with 1-based
// addressing helpers, as the object model drives it.

#include "grid/core/grid_control.h"

#include <gtest/gtest.h>

namespace gridtest {

using namespace grid;

class GridFixture : public ::testing::Test {
protected:
    GridControl g;
    Workbook &wb = g.workbook();

    void set(MemberId id, const Variant &v) { g.setProperty(id, v); }
    Variant get(MemberId id) { return g.getProperty(id); }
    Variant call(MemberId id, std::initializer_list<Variant> args) { return g.call(id, args); }

    // Addressing as the object model writes it (1-based, -1 for all).
    void cell(int col, int row, int sheet = 1)
    {
        set(member::AddressedSheet, sheet);
        set(member::Col, col);
        set(member::Row, row);
        set(member::BlockMode, false);
    }
    void block(int c1, int r1, int c2, int r2, int sheet = 1)
    {
        set(member::AddressedSheet, sheet);
        set(member::Col, c1);
        set(member::Row, r1);
        set(member::Col2, c2);
        set(member::Row2, r2);
        set(member::BlockMode, true);
    }
    void column(int col, int sheet = 1) { cell(col, -1, sheet); }
    void row(int r, int sheet = 1) { cell(-1, r, sheet); }
    void wholeSheet(int sheet = 1) { cell(-1, -1, sheet); }

    std::string text(int col, int row, int sheet = 1)
    {
        cell(col, row, sheet);
        return get(member::Text).toString();
    }
    void setText(int col, int row, const std::string &t, int sheet = 1)
    {
        cell(col, row, sheet);
        set(member::Text, t);
    }
    void expectSound() { EXPECT_EQ(wb.check(), ""); }
};

} // namespace gridtest
