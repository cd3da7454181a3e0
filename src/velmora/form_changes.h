#pragma once
// Whether the filled-in values of the data editor have changed since they
// were last loaded, cleared (New), read from a data file or saved. This is
// the one place that knows it: the close question, the recovery file and
// anything else that asks "are there unsaved changes" go through it.
//
// The answer compares the field values with those remembered at the last
// clean point, so typing a value and deleting it again counts as no change.
// Every change of a cell is announced (contentChanged) so that listeners can
// react; the comparison itself runs only when someone asks.

#include "forms/ssForms.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace velmora {

// Keeps what the grid addresses (sheet, cells, block mode) across reads of
// field values done in the background, so that a window relying on the
// addressed sheet, as the print preview does, is not disturbed.
class TKeepAddressing {
public:
    explicit TKeepAddressing(ss::TSpreadSheet &sheet);
    ~TKeepAddressing();
    TKeepAddressing(const TKeepAddressing &) = delete;
    TKeepAddressing &operator=(const TKeepAddressing &) = delete;

private:
    grid::GridControl &FGrid;
    grid::GridControl::Address FAddress;
};

class TFormChanges : public QObject {
    Q_OBJECT
public:
    explicit TFormChanges(ss::TSpreadSheetForms *sheet, QObject *parent = nullptr);
    ~TFormChanges() override;

    // The values as they are now count as saved.
    void MarkClean();
    // Whether a field value differs from the values at the last MarkClean.
    bool IsModified() const;

signals:
    // Some cell's content changed (the user typed, a file was read, ...).
    void contentChanged();

private:
    class Listener;
    std::vector<std::string> values() const;

    ss::TSpreadSheetForms *FSheet;
    std::unique_ptr<Listener> FListener;
    std::vector<std::string> FClean;
};

} // namespace velmora
