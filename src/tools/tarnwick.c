/* tarnwick FILE: opens the spreadsheet designer on a workbook file.
 *
 * A plain C host of the designer library: it loads libtarnwick.so (from the
 * program's own folder first, then from the usual library path), calls
 * EditSpreadSheet and ends with 0 when the changes were applied and written
 * back, 1 when the user left without applying, 2 on failure (the message on
 * standard error). */

#include "tarnwick/Tarnwick.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static const char kLibrary[] = "libtarnwick.so";

/* The library beside the program, else the one the library path finds.
 * `error` gets the loader's message when neither loads. */
static void *OpenLibrary(char *path, size_t size, char *error, size_t errorSize)
{
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    error[0] = '\0';
    if (n > 0) {
        self[n] = '\0';
        const char *slash = strrchr(self, '/');
        const size_t folder = slash ? (size_t)(slash - self) + 1 : 0;
        if (slash && folder + sizeof kLibrary <= size) {
            memcpy(path, self, folder);
            memcpy(path + folder, kLibrary, sizeof kLibrary);
            void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
            if (handle)
                return handle;
            /* A library that is there but does not load is the error to tell. */
            if (access(path, F_OK) == 0) {
                snprintf(error, errorSize, "%s", dlerror());
                return NULL;
            }
        }
    }
    snprintf(path, size, "%s", kLibrary);
    void *handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        snprintf(error, errorSize, "%s", dlerror());
    return handle;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "Формат вызова: tarnwick <файл рабочей книги>\n"
                        "Открывает дизайнер электронных таблиц; код выхода 0 - изменения применены,\n"
                        "1 - не применены, 2 - ошибка.\n");
        return 2;
    }
    char path[PATH_MAX];
    char error[1024];
    void *library = OpenLibrary(path, sizeof path, error, sizeof error);
    if (!library) {
        fprintf(stderr, "tarnwick: не удалось загрузить библиотеку дизайнера %s: %s\n", kLibrary, error);
        return 2;
    }
    EditSpreadSheetFunc edit = (EditSpreadSheetFunc)dlsym(library, "EditSpreadSheet");
    EditSpreadSheetLastErrorFunc lastError = (EditSpreadSheetLastErrorFunc)dlsym(library, "EditSpreadSheetLastError");
    if (!edit || !lastError) {
        fprintf(stderr, "tarnwick: в библиотеке %s нет функции %s\n", path,
                edit ? "EditSpreadSheetLastError" : "EditSpreadSheet");
        return 2;
    }
    if (edit(argv[1]))
        return 0;
    const char *message = lastError();
    if (message && *message) {
        fprintf(stderr, "tarnwick: %s\n", message);
        return 2;
    }
    return 1;
}
