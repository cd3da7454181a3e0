/*
 * Connects the form data XML to the spreadsheet component. Saving copies each form's name and
 * parameters, and each field's name, value and parameters, into a formdata document and serialises
 * it. Loading parses the whole text first and only then applies it to the forms the component has.
 * Streams and files are read up to the parser's size limit before parsing, and each formdata error
 * is rethrown as ESpreadSheetError. SaveFormData and LoadFormData are one-call wrappers on a
 * temporary TXMLFormData.
 */
#include "formdata/ssXML.h"

#include "grid/core/file_util.h"

#include <QFile>

#include <istream>
#include <iterator>
#include <ostream>

namespace ss {

namespace {

std::string cannotCreate(const QString &fileName, const std::string &reason)
{
    return "Cannot create file \"" + fileName.toStdString() + "\". " + reason;
}

std::string cannotOpen(const QString &fileName, const std::string &reason)
{
    return "Cannot open file \"" + fileName.toStdString() + "\". " + reason;
}

// Runs a formdata step and turns its error into the object model's error,
// which is what the programs show.
template <typename F>
auto guarded(F &&step)
{
    // Only FormDataError is translated; any other exception passes through unchanged.
    try {
        return step();
    } catch (const formdata::FormDataError &e) {
        throw ESpreadSheetError(e.what());
    }
}

} // namespace

std::string TXMLFormData::SaveToString() const
{
    formdata::DocumentOut doc;
    doc.params = FSpreadSheet->Params();
    TssForms *forms = FSpreadSheet->Forms();
    for (int i = 0; i < forms->Count(); ++i) {
        TssForm *form = forms->Form(i);
        formdata::FormOut out{form->Name(), form->Params(), {}};
        TssFormFields *fields = form->Fields();
        for (int j = 0; j < fields->Count(); ++j) {
            TssFormField *field = fields->Field(j);
            // Each value is stored as the text of its Variant, so on load it comes back as a
            // string Variant.
            out.fields.push_back({field->Name(), field->Value().toString(), field->Params()});
        }
        doc.forms.push_back(std::move(out));
    }
    return guarded([&] { return formdata::serialize(doc); });
}

void TXMLFormData::LoadWholeFromString(std::string_view text)
{
    const formdata::DocumentIn doc = guarded([&] { return formdata::parse(text); });
    TssForms *forms = FSpreadSheet->Forms();
    // This pass looks up every field of every known form before apply runs, so a field missing
    // from a form fails before anything in the component changes; LoadFromString skips this pass.
    for (const formdata::FormIn &element : doc.children)
        if (TssForm *form = forms->FindForm(element.name))
            for (const formdata::FieldIn &f : element.fields)
                form->FieldByName(f.name);   // raises for a field the form lacks
    apply(doc);
}

void TXMLFormData::LoadFromString(std::string_view text)
{
    // The whole document is parsed before anything in the component changes.
    apply(guarded([&] { return formdata::parse(text); }));
}

void TXMLFormData::apply(const formdata::DocumentIn &doc)
{
    // The component's top-level parameters are replaced wholesale, with an empty list when the
    // document has none.
    FSpreadSheet->Params() = doc.params;
    TssForms *forms = FSpreadSheet->Forms();
    for (const formdata::FormIn &element : doc.children) {
        TssForm *form = forms->FindForm(element.name);
        if (!form)
            continue;   // the root's "Parameters" and elements of unknown forms
        form->SetParams(element.params);
        for (const formdata::FieldIn &f : element.fields) {
            TssFormField *field = form->FieldByName(f.name);
            field->SetValue(grid::Variant(f.text));
            field->SetParams(f.params);
        }
    }
}

void TXMLFormData::SaveToStream(std::ostream &stream) const
{
    const std::string text = SaveToString();
    stream.write(text.data(), std::streamsize(text.size()));
}

void TXMLFormData::LoadFromStream(std::istream &stream)
{
    const size_t limit = formdata::ParseOptions{}.maxInputBytes;
    std::string text;
    char buffer[65536];
    // Reads 64 KiB at a time until end of stream or a failure; the size check after each chunk
    // stops reading as soon as the text passes the limit.
    while (stream) {
        stream.read(buffer, sizeof buffer);
        text.append(buffer, size_t(stream.gcount()));
        if (text.size() > limit)
            throw ESpreadSheetError("Файл данных слишком велик");
    }
    LoadFromString(text);
}

void TXMLFormData::SaveToFile(const QString &fileName) const
{
    const std::string text = SaveToString();
    std::string error;
    // The atomic write fills error with the reason, which goes into the message.
    if (!grid::writeFileAtomic(fileName.toStdString(),
                               {reinterpret_cast<const uint8_t *>(text.data()), text.size()}, &error))
        throw ESpreadSheetError(cannotCreate(fileName, error));
}

void TXMLFormData::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ESpreadSheetError(cannotOpen(fileName, file.errorString().toStdString()));
    const qint64 limit = qint64(formdata::ParseOptions{}.maxInputBytes);
    // One byte past the limit is requested so that an oversized file can be told apart: exactly 64
    // MiB passes, and 64 MiB plus one byte is refused.
    const QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        throw ESpreadSheetError("Файл данных слишком велик: " + fileName.toStdString());
    LoadFromString(std::string_view(bytes.constData(), size_t(bytes.size())));
}

void SaveFormData(TSpreadSheetForms *spreadSheet, const QString &fileName)
{
    TXMLFormData(spreadSheet).SaveToFile(fileName);
}

void LoadFormData(TSpreadSheetForms *spreadSheet, const QString &fileName)
{
    TXMLFormData(spreadSheet).LoadFromFile(fileName);
}

} // namespace ss
