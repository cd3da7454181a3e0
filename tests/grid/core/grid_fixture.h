/*
 * Wraps one grid control in a test fixture and drives it only through setProperty, getProperty and
 * call, as the object model does. The addressing helpers set the sheet, column, row and block
 * mode, in that order, before any read or write, and text access goes through that addressing. wb
 * refers to the same control's workbook for direct checks such as check, which returns empty text
 * when the workbook is consistent.
 */
#pragma once
// A grid control driven through its dispatch interface with 1-based
// addressing helpers, as the object model drives it.

#include "grid/core/grid_control.h"

#include <gtest/gtest.h>

namespace gridtest {

class GridFixture : public ::testing::Test {
protected:
    grid::GridControl g;
    // This member is declared after g, so g is constructed before its workbook is fetched.
    grid::Workbook &wb = g.workbook();

    void set(grid::MemberId id, const grid::Variant &v) { g.setProperty(id, v); }
    grid::Variant get(grid::MemberId id) { return g.getProperty(id); }
    grid::Variant call(grid::MemberId id, std::initializer_list<grid::Variant> args) { return g.call(id, args); }

    // Addressing as the object model writes it (1-based, -1 for all).
    void cell(int col, int row, int sheet = 1)
    {
        set(grid::member::AddressedSheet, sheet);
        set(grid::member::Col, col);
        set(grid::member::Row, row);
        set(grid::member::BlockMode, false);
    }
    void block(int c1, int r1, int c2, int r2, int sheet = 1)
    {
        set(grid::member::AddressedSheet, sheet);
        set(grid::member::Col, c1);
        set(grid::member::Row, r1);
        set(grid::member::Col2, c2);
        set(grid::member::Row2, r2);
        set(grid::member::BlockMode, true);
    }
    // A row of -1 addresses the whole column, and a column of -1 addresses the whole row.
    void column(int col, int sheet = 1) { cell(col, -1, sheet); }
    void row(int r, int sheet = 1) { cell(-1, r, sheet); }
    void wholeSheet(int sheet = 1) { cell(-1, -1, sheet); }

    std::string text(int col, int row, int sheet = 1)
    {
        cell(col, row, sheet);
        return get(grid::member::Text).toString();
    }
    void setText(int col, int row, const std::string &t, int sheet = 1)
    {
        cell(col, row, sheet);
        set(grid::member::Text, t);
    }
    void expectSound() { EXPECT_EQ(wb.check(), ""); }
};

} // namespace gridtest
