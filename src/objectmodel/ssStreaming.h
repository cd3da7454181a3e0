#pragma once
// The component-stream side of the spreadsheet component and its content
// holder: which properties each stores in a text component description, how
// a property read from the text is applied, and the loading of a component
// from a text description (LoadFromTextFile / LoadFromTextStream).
//
// A component that stores more than the plain spreadsheet (the forms-aware
// spreadsheet) implements IStreamedComponent; the loader asks it about every
// property in file order, so an unknown property stops the reading with
// "Property <name> does not exist" after the earlier ones were applied.

#include "objectmodel/ssComponents.h"
#include "streaming/class_schema.h"
#include "streaming/property_tree.h"

#include <string>
#include <string_view>

namespace ss {

// Raised for an error in a text component description: a syntax error
// ("<what> on line <n>"), an unknown property or a value of the wrong form.
class EReadError : public ESpreadSheetError {
public:
    using ESpreadSheetError::ESpreadSheetError;
};

class IStreamedComponent {
public:
    virtual ~IStreamedComponent() = default;
    // Adds the component's own properties to the description (the base
    // spreadsheet's are already there).
    virtual void DescribeProperties(streaming::ClassSchema &schema) const = 0;
    // Applies one property that the base spreadsheet does not take; returns
    // false for a property the component does not know.
    virtual bool ReadProperty(const streaming::Property &property) = 0;
    // Appends the component's own stored properties after the base ones.
    virtual void WriteProperties(streaming::ObjectNode &node) = 0;
};

// What a plain spreadsheet accepts: "ControlData" (binary), "Data" (a
// reference to a holder, kept as it is by the loader), the placement
// properties of a visual control and event bindings; the designer's copy also
// "SpreadSheetTitle".
void DescribeSpreadSheet(streaming::ClassSchema &schema);

// DefineProperties of TSpreadSheet, reading side: applies a property of the
// base spreadsheet; false when it is not one.
bool ReadSpreadSheetProperty(TSpreadSheet &sheet, const streaming::Property &property);

// DefineProperties of TSpreadSheet, writing side: "Data", the reference to
// the holder by its name (when it has one), and "ControlData", the
// workbook's bytes, only when no holder carries the content.
void WriteSpreadSheetProperties(TSpreadSheet &sheet, streaming::ObjectNode &node);

// DefineProperties of TSpreadSheetData: "Data" is read into the holder, and
// written (with the storing rules of the running edition) from it.
bool ReadDataHolderProperty(TSpreadSheetData &holder, const streaming::Property &property);
void WriteDataHolderProperties(const TSpreadSheetData &holder, streaming::ObjectNode &node,
                               const TSpreadSheetData *ancestor = nullptr);

// Reads the component's published state from a text description. The
// component keeps its Name and its holder in every case; the class name in
// the text is not used. Errors raise EReadError with the reader's message;
// properties applied before an error stay applied.
void LoadFromTextStream(TSpreadSheet &sheet, std::string_view text);
void LoadFromTextFile(TSpreadSheet &sheet, const QString &fileName);

// The text description of the component: its class, name and stored
// properties.
streaming::ObjectNode WriteComponent(TSpreadSheet &sheet);
streaming::ObjectNode WriteComponent(const TSpreadSheetData &holder);

// An owner with its spreadsheets and content holders as nested objects, as
// a window's description holds them.
streaming::ObjectNode WriteComponents(QObject &owner, const std::string &ownerClass);
// Reads such a description into the owner's components of the same names
// (a holder the owner lacks is created). A spreadsheet's reference to its
// holder is resolved after every component was read, and then the
// spreadsheet loads the holder's content. Errors raise EReadError.
void LoadComponentsFromText(QObject &owner, std::string_view text);

// A colour property's value: an integer, or one of the standard colour
// identifiers (clRed, clMoneyGreen, ...). False when it is neither.
bool ColorFromValue(const streaming::Value &value, uint32_t &color);

// An integer property's value within the 32-bit range.
bool Int32FromValue(const streaming::Value &value, int32_t &out);

} // namespace ss
