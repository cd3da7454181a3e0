// Form data files: parsing any bytes gives a document or a FormDataError,
// and a parsed document written back parses to the same values and
// parameters.

#include "formdata/form_data_xml.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace formdata;
    DocumentIn in;
    try {
        in = parse(std::string_view(reinterpret_cast<const char *>(data), size));
    } catch (const FormDataError &) {
        return 0;
    }
    // The root's "Parameters" element is read as a child too; the writer
    // makes it from the parameter list instead.
    DocumentOut out;
    out.params = in.params;
    for (const FormIn &f : in.children) {
        if (f.name == "Parameters")
            continue;
        FormOut form{f.name, f.params, {}};
        for (const FieldIn &x : f.fields)
            form.fields.push_back({x.name, x.text, x.params});
        out.forms.push_back(std::move(form));
    }
    std::string text;
    try {
        text = serialize(out);
    } catch (const FormDataError &) {
        return 0;   // a decoded name that no longer is an element name
    }
    const DocumentIn again = parse(text);
    size_t expected = out.forms.size() + (out.params.empty() ? 0 : 1);
    if (again.children.size() != expected || again.params != in.params)
        abort();
    for (size_t i = 0, j = out.params.empty() ? 0 : 1; i < out.forms.size(); ++i, ++j) {
        const FormIn &f = again.children[j];
        if (f.params != out.forms[i].params || f.fields.size() != out.forms[i].fields.size())
            abort();
        for (size_t k = 0; k < f.fields.size(); ++k)
            if (f.fields[k].params != out.forms[i].fields[k].params ||
                f.fields[k].text != out.forms[i].fields[k].value)
                abort();
    }
    return 0;
}
