#pragma once
// Form data files: the values and parameter lists of a forms-aware
// spreadsheet written to and read from an XML document (extension .ssd).
//
// Reading parses and checks the whole document first, so a file that is not
// well-formed changes nothing. Saving builds the whole document first and
// then replaces the file atomically (temporary sibling, flush, rename), so a
// failed save leaves the previous file as it was.

#include "forms/ssForms.h"
#include "formdata/form_data_xml.h"

#include <QString>

#include <iosfwd>

namespace ss {

using formdata::DecodeNodeName;
using formdata::EncodeNodeName;

class TXMLFormData {
public:
    explicit TXMLFormData(TSpreadSheetForms *spreadSheet) : FSpreadSheet(spreadSheet) {}

    // The document built from the component, as text.
    std::string SaveToString() const;
    // Parses a whole document and reads it into the component.
    void LoadFromString(std::string_view text);
    // The same for a document that must fit the form entirely (a recovery
    // file): one that names a field its form lacks is refused before
    // anything changes, so it is never read half-way.
    void LoadWholeFromString(std::string_view text);

    void SaveToStream(std::ostream &stream) const;
    void LoadFromStream(std::istream &stream);
    void SaveToFile(const QString &fileName) const;
    void LoadFromFile(const QString &fileName);

private:
    void apply(const formdata::DocumentIn &doc);

    TSpreadSheetForms *FSpreadSheet;
};

void SaveFormData(TSpreadSheetForms *spreadSheet, const QString &fileName);
void LoadFormData(TSpreadSheetForms *spreadSheet, const QString &fileName);

} // namespace ss
