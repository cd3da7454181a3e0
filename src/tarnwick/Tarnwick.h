/* The designer library's calls, for any host, C or C++.
 *
 * EditSpreadSheet opens the modal spreadsheet designer on a workbook file and
 * returns when the window has closed: true when the user applied the changes
 * and the workbook was written back to the file, false otherwise. It works in
 * a host that runs a QApplication on its main thread (call it on that thread)
 * and in one that has none (the call then makes one for its own duration).
 * A failure (an unreadable file, a failed write) is shown in an error box and
 * gives false; EditSpreadSheetLastError then tells its message, and gives an
 * empty string after a call that did not fail. The text stays valid until
 * the next call. */
#ifndef TARNWICK_H
#define TARNWICK_H

#include <stdbool.h>

#if defined(_WIN32)
#define TARNWICK_CALL __stdcall
#else
#define TARNWICK_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

bool TARNWICK_CALL EditSpreadSheet(const char *fileName);
const char *TARNWICK_CALL EditSpreadSheetLastError(void);

typedef bool(TARNWICK_CALL *EditSpreadSheetFunc)(const char *fileName);
typedef const char *(TARNWICK_CALL *EditSpreadSheetLastErrorFunc)(void);

#ifdef __cplusplus
}
#endif

#endif
