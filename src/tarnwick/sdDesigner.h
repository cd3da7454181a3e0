#pragma once
// The designer window: one spreadsheet between the menu bar, five tool bars,
// four dock panels and a status bar. The window is built in two steps: the
// constructor lays out its components (the bars, the dock panels, every
// command item), then FormCreate creates the spreadsheet and applies the
// default view. Create() does both, so that a derived window's overrides of
// the overridable operations take part in FormCreate.
//
// The commands live in their own files, each filling the items of one group
// (see README.md): an item is created once as a named QAction (AddAction) and
// placed into the menus and tool bars by the bar tables of sdBars.cpp, so that
// menus, tool bars, context menus and the customisation dialog share it.

#include "objectmodel/ssComponents.h"

#include <QAction>
#include <QDockWidget>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QActionGroup;
class QComboBox;
class QFontComboBox;
class QPlainTextEdit;
class QEventLoop;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QPainter;
class QStatusBar;
class QToolBar;

namespace tarnwick {

class TColorCombo;
class TFindDialog;
class TLayoutCombo;
class TReplaceDialog;
class TWorkbookWatch;

// The window's scratch font: the font of the selection (name, size, style
// and colour). While it is armed, every change applies the whole font to
// the selection.
class TCellFont {
public:
    ss::TFont Font;
    std::function<void()> OnChange;   // armed when set
    bool Armed = true;
    // Reports a change of Font.
    void Changed()
    {
        if (Armed && OnChange)
            OnChange();
    }
};

// The three property panels that the window hosts in dock panels.
enum class PanelKind { Cell, Sheet, Book };

// Item categories of the customisation dialog, in its order.
enum class Category { Borders, Main, Edit, View, Insert, Formatting, Tools, Help, MainMenu, CellContent, Layouts };
inline constexpr int kCategoryCount = 11;
QString CategoryCaption(Category category);

// The cell-type buttons: each applies the grid's cell type `code` (the
// button's tag). Codes 2 and 3 have no button.
struct TCellTypeButton {
    const char *name;
    const char *caption;
    const char *hint;
    int code;
};
inline constexpr TCellTypeButton kCellTypeButtons[] = {
    {"ctDateBtn", "Дата", "Дата", 0},
    {"ctEditBtn", "&Поле ввода", "Поле ввода", 1},
    {"ctMaskBtn", "Маска", "Поле ввода по маске", 4},
    {"ctStaticBtn", "Статическое поле", "Статическое поле", 5},
    {"ctTimeBtn", "Время", "Время", 6},
    {"ctButtonBtn", "&Кнопка", "Кнопка", 7},
    {"ctComboBoxBtn", "&Список", "Список", 8},
    {"ctPictureBtn", "Рисунок", "Рисунок", 9},
    {"ctCheckBoxBtn", "&Переключатель", "Флажок", 10},
    {"ctOwnerDrawnBtn", "Специальая отрисовка", "Специальная отрисовка", 11},
    {"ctCurrencyBtn", "Валюта", "Валюта", 12},
    {"ctNumberBtn", "Число", "Числовое поле", 13},
    {"ctPercentBtn", "Процент", "Процент", 14},
    {"ctScientificBtn", "Научный", "Научный", 15},
};

// The border style combo lists grid::enums::BorderStyle; its item on opening:
inline constexpr int kDefaultLineStyle = 1;   // "Сплошная"

// One tool bar as the layouts and the customisation dialog keep it: its bar
// name, whether it shows, its item names in order ("-" a separator), and the
// bar's own items as the program had them when this was saved (so that a
// later program can tell the user's choice from its own former defaults).
struct TBarState {
    QString name;
    bool visible = true;
    QStringList items;
    std::optional<QStringList> defaults;
    bool operator==(const TBarState &) const = default;
};

// The items a saved bar shows under a program whose own items for the bar
// are now `defaults`: a bar the user never changed takes the new defaults; a
// changed one keeps the user's items and gains the items that are new since,
// each after its neighbour.
QStringList MergeBarItems(const TBarState &saved, const QStringList &defaults);
using TBarsState = std::vector<TBarState>;

class TfrmTarnwick : public QMainWindow {
    Q_OBJECT
public:
    // Lays out the components; call FormCreate next (or use Create).
    explicit TfrmTarnwick(QWidget *parent = nullptr);
    ~TfrmTarnwick() override;

    // A window of class T, constructed and created.
    template <class T = TfrmTarnwick>
    static std::unique_ptr<T> Create(QWidget *parent = nullptr)
    {
        std::unique_ptr<T> window(new T(parent));
        window->FormCreate();
        return window;
    }

    // ---- lifecycle ----
    void FormCreate();
    void FormShow();
    void ApplyDefaultView();
    void InitControls();

    // ---- the modal edit ----
    // Shows the apply and cancel commands (only a window opened by the edit
    // sequence has them).
    void ShowChangeButtons();
    // Shows the window maximised and modal; returns the modal result when it
    // has closed: 1 apply, 2 anything else.
    int ShowModal();
    int ModalResult() const { return FModalResult; }
    // A non-zero result ends the modal edit and closes the window.
    void SetModalResult(int result);
    // Runs when the user applies, before the window closes; when it fails the
    // window stays open with its message shown.
    std::function<void()> OnApply;
    // Whether the workbook changed in any way since the window was first
    // shown (kept apart from the grid's modified flag, which the designer's
    // own save clears although the host's file has not changed).
    bool WorkbookChanged();

    // ---- fields ----
    ss::TSpreadSheet *SpreadSheet = nullptr;       // owned, created by CreateSpreadSheet
    ss::TSpreadSheetData *SpreadSheetData = nullptr;   // the form's empty content holder
    std::unique_ptr<TCellFont> CellFont;           // mirrors the selection's font
    bool Updating = false;
    QString FileName;
    int ClickedCol = 0, ClickedRow = 0;
    int EditSheet = -1, EditCol = -1, EditRow = -1;
    bool ContentEdited = false;
    QString PendingLayout;
    int LastCol = -1, LastRow = -1;
    QString LayoutsKey;
    bool LayoutLoading = false;
    bool LoadDesignData = false;

    // ---- components ----
    QMenuBar *MainMenu = nullptr;   // bar "Main Menu"
    QToolBar *StandardBar = nullptr, *BordersBar = nullptr, *FormattingBar = nullptr,
             *FormulaBar = nullptr, *CellTypesBar = nullptr;
    QDockWidget *dpCellContent = nullptr, *dpCellProps = nullptr, *dpSheetProps = nullptr,
                *dpBookProps = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *StatusPanels[3] = {};
    QAction *ApplyChangesBtn = nullptr, *CancelChangesBtn = nullptr, *CloseBtn = nullptr;
    QAction *mnuViewCellProps = nullptr, *mnuViewSheetProps = nullptr, *mnuViewBookProps = nullptr;
    TLayoutCombo *cbLayout = nullptr;
    QAction *SaveLayoutBtn = nullptr, *DeleteLayoutBtn = nullptr;
    QActionGroup *CellTypeGroup = nullptr;   // the fourteen cell-type buttons
    QComboBox *cbBorderStyle = nullptr;
    QAction *CustomizeBtn = nullptr;         // "Настройка..." in the bars' context menu

    // ---- items: every command, combo and menu by its name ----
    // A command item, owned by the window, with the hint as tool tip and
    // status text (a carriage return in the hint breaks the tool tip). Its
    // shortcut works wherever the item is shown, and also when it is shown
    // nowhere.
    QAction *AddAction(const QString &name, const QString &caption, const QString &hint,
                       const QKeySequence &shortcut, Category category, bool checkable = false);
    // A control item (a combo) shown on a tool bar; the action owns it.
    QAction *AddWidgetItem(const QString &name, QWidget *widget, const QString &caption,
                           const QString &hint, Category category);
    // Registers an item made elsewhere (a QWidgetAction of its own).
    void RegisterItem(QAction *item, Category category);
    // Runs `handler` when the item is triggered; a failure is shown in the
    // standard error box and the window goes on.
    void OnTriggered(QAction *item, std::function<void()> handler);
    QAction *Item(const QString &name) const { return FItems.value(name); }
    // The items of a category, in the order they were made.
    QStringList ItemNames(Category category) const;
    // A menu or submenu of the bar tables ("mnuFile", "mnuEditClear",
    // "CellsPopup", ...); null for an unknown name.
    QMenu *Menu(const QString &name) const { return FMenus.value(name); }
    QToolBar *Bar(const QString &barName) const;
    QList<QToolBar *> Bars() const;

    // ---- tool bars: their items as the layouts and the dialog keep them ----
    TBarsState CurrentBars() const;
    TBarsState DefaultBars() const;
    void ApplyBars(const TBarsState &bars);
    static QByteArray BarsToBytes(const TBarsState &bars);
    // Nothing when the bytes are not a bars value of ours.
    static std::optional<TBarsState> BarsFromBytes(const QByteArray &bytes);

    // ---- overridable operations ----
    virtual void RefreshSelection();
    virtual void RefreshSheetState();
    virtual void SetupSpreadSheet();
    virtual void LoadFileByExt(const QString &fileName, const QString &ext);
    virtual void SaveFileByExt(const QString &fileName, const QString &ext);
    virtual void DeleteSheetAt(int index);
    virtual void InsertSheetAt(int index);
    virtual void InsertDeleteColumnsAt(int col, int count, bool insert);
    virtual void InsertDeleteRowsAt(int row, int count, bool insert);
    virtual ss::TSpreadSheet *CreateSpreadSheet();
    virtual void NewWorkbook();

    void RefreshBookState();

    // ---- property panels ----
    // The live panel of a kind, as its process-wide reference holds it.
    virtual QWidget *Panel(PanelKind kind) const;
    // Creates the panel of a kind, owned by this window and working on
    // SpreadSheet, and stores it in its process-wide reference.
    virtual QWidget *CreatePanel(PanelKind kind);
    // Reads the grid's settings into the panel (its UpdateProperties).
    virtual void UpdatePanel(PanelKind kind);
    QDockWidget *PanelDock(PanelKind kind) const;
    void HostPanel(QWidget *panel, QDockWidget *dock);
    void TogglePanel(QDockWidget *dock);
    // The dock panel that holds the keyboard focus or was activated last.
    QDockWidget *ActiveDock() const { return FActiveDock; }

    // ---- layouts ----
    void SaveLayout(const QString &name);
    void LoadLayout(const QString &name);
    void DeleteLayout(const QString &name);
    QStringList ListLayouts() const;
    // Opens the customisation dialog of the tool bars.
    void CustomizeBars();

    // ---- handlers ----
    void ApplicationEventsIdle();
    void ApplyChangesBtnClick();
    void CancelChangesBtnClick();
    void CloseBtnClick();
    void SpreadSheetSheetChanged(int OldSheet, int NewSheet);
    void mnuViewCellPropsClick();
    void mnuViewSheetPropsClick();
    void mnuViewBookPropsClick();
    void dpPropsVisibleChanging(PanelKind kind);
    void SaveLayoutBtnClick();
    void DeleteLayoutBtnClick();
    void cbLayoutChange(const QString &text);
    void cbLayoutCurChange();

    // ======================================================================
    // Files, editing, sheets, rows and columns, view, protection, context
    // menus (sdCommands.cpp).
    void CreateCommands();
    void UpdateCommandStates();
    void SpreadSheetRightClick(int ClickType, int Col, int Row, int MouseX, int MouseY);

    // Files. The format is chosen by the file name's extension alone.
    void mnuFileNewClick();
    void mnuFileOpenClick();
    void mnuFileSaveAsClick();
    void SaveBtnClick();
    void mnuFilePageSetupClick();
    void mnuFilePrintPreviewClick();
    void mnuFilePrintClick();
    void OpenFile(const QString &fileName);
    void SaveFile(const QString &fileName);
    // The dialogs as the file commands show them.
    static void ConfigureOpenDialog(QFileDialog &dialog);
    static void ConfigureSaveDialog(QFileDialog &dialog);

    // Editing.
    // Undo and redo of the grid's history.
    void mnuEditUndoClick();
    void mnuEditRedoClick();
    void mnuEditCutClick();
    void mnuEditCopyClick();
    void mnuEditPasteClick();
    void mnuEditFindClick();
    void mnuEditReplaceClick();
    void mnuEditClearAllClick(QAction *Sender);
    void mnuEditClearFormatsClick();
    void mnuEditSelectAllClick();
    void mnuEditDeleteSheetClick();
    void mnuEditRenameSheetClick();
    void mnuInsertDeleteColumnsClick(QAction *Sender);
    void mnuInsertDeleteRowsClick(QAction *Sender);
    void mnuInsertSheetClick();
    void mnuAppendSheetClick();
    void FindDialogFind();
    void ReplaceDialogFind();
    void ReplaceDialogReplace(bool replaceAll);
    // Selects the next cell of the active sheet after the active cell whose
    // text contains `text`, row by row; nothing when there is none below.
    bool FindNext(const QString &text);
    // Replaces `text` by `replacement` in the first cell of the active sheet
    // that contains it, or in every such cell; the selection stays.
    int ReplaceText(const QString &text, const QString &replacement, bool replaceAll);

    // View, recalculation, protection, focus.
    void mnuViewSheetTabsClick();
    void mnuViewRowHeadingsClick();
    void mnuViewColumnHeadingsClick();
    void mnuViewGridClick();
    void mnuToolsRecalcClick();
    void mnuToolsRecalcCellClick();
    void ProtectBtnClick();
    void ShowLockedCellsBtnClick();
    void SelectSheetCmdExecute();
    void mnuHelpAboutClick();
    void mnuHelpContentsClick();

    // The context menus of the grid and their commands; ClickedCol and
    // ClickedRow tell where the menu was opened.
    void ColumnHeadersPopupPopup();
    void RowHeadersPopupPopup();
    void CellsPopupPopup();
    void FreezeColumnsCmdExecute();
    void FreezeRowsCmdExecute();
    void SheetLimitCmdExecute();
    void PageBreakBtnClick();
    void ColumnPageBreakBtnClick();
    void RowPageBreakBtnClick();
    void HideColumnsBtnClick();
    void HideRowsBtnClick();
    void AutoColumnWidthBtnClick();
    void AutoRowHeightBtnClick();

    QAction *FreezeColumnsCmd = nullptr, *FreezeRowsCmd = nullptr, *SheetLimitCmd = nullptr,
            *SelectSheetCmd = nullptr;
    TFindDialog *FindDialog = nullptr;
    TReplaceDialog *ReplaceDialog = nullptr;
    QPointer<QWidget> HelpWindow;   // made on first use, owned by the window

    // ======================================================================
    // Formatting and cell types (sdFormatting.cpp).
    void CreateFormattingCommands();
    void RefreshFormattingControls();
    void SpreadSheetDrawItem(int Col, int Row, QPainter *hDC, int Left, int Top, int Right, int Bottom,
                             int Style);
    void ChangeCellTypeButtonClick(QAction *sender);

    // The active sheet's selection block and its cell format.
    ss::ICellRangePtr SelectionBlock();
    ss::ICellFormatPtr SelectionFormat();
    // Copies the selection's font into CellFont (disarmed while copying).
    TCellFont &LoadCellFont();
    // Applies CellFont as a whole to the selection.
    void ApplyCellFont();
    // The border style code of the line-style combo's entry.
    int SelectedBorderStyle() const;
    void ShowSelectionFormat();
    void ShowSelectionFont();
    // Lets the visible rows of a block grow to show their contents whole
    // after a larger font or more lines; a row never shrinks here.
    void GrowRowsToFit(const ss::ICellRangePtr &block);

    void mnuFormattingBtnClick(QAction *sender);
    void cbFontNameChange();
    void cbFontSizeChange();
    void cbTextColorPropertiesCloseUp();
    void cbBackColorPropertiesCloseUp();
    void mnuFormatWrapClick();
    void mnuFormatAlignClick(QAction *sender);
    void mnuFormatMergedClick();
    void mnuFormatMergeToLinesClick();
    void mnuFormatMergeToColumnsClick();
    void mnuFormatLockedClick();
    void mnuFormatBorderClick(QAction *sender);
    void mnuFormatBNoneClick();
    void mnuFormatBOutsideClick();
    void mnuFormatBInsideClick();
    void mnuFormatBAllClick();
    void DiagDownBtnClick();
    void DiagUpBtnClick();
    // Takes the keyboard to a combo of the tool bars (showing its bar when
    // hidden, its list opened when `dropDown`): the menu's way to the
    // combos. False when the combo is on no bar.
    bool FocusBarControl(QComboBox *combo, bool dropDown);
    static bool OnABar(const QWidget *control);

    QFontComboBox *cbFontName = nullptr;
    QComboBox *cbFontSize = nullptr;
    TColorCombo *cbTextColor = nullptr, *cbBackColor = nullptr;
    QActionGroup *VAlignGroup = nullptr, *HAlignGroup = nullptr;

    // ======================================================================
    // The cell content bar and the status bar (sdContent.cpp).
    void CreateContentBar();
    void RefreshContentBar();
    void UpdateStatusBar();
    void SpreadSheetClick(int Col, int Row);

    // Fills the memo from the active cell and ends editing.
    void LoadContent();
    // Writes the memo back and ends editing; a failure keeps the edits.
    void StoreContent();
    void SetContentEdited(bool flag);
    // Whether the memo shows formulas ("Отображать формулу" down).
    bool FormulaMode() const;
    void ClearFormulaTextBtnClick();
    void UpdateCellContentClick();
    void CancelFormulaTextBtnClick();
    void MakeCellContentFloatingBtnClick();
    void mnuViewCellContentClick();

    QPlainTextEdit *mmCellContent = nullptr;
    QActionGroup *ContentModeGroup = nullptr;
    QAction *mnuViewCellContent = nullptr;

signals:
    // After the window's first show has run FormShow.
    void shownFirstTime();

protected:
    // Asks a question with Yes and No; true for Yes. Tests answer it.
    virtual bool AskQuestion(const QString &text);
    // Runs a file dialog; the chosen file, or empty when the user cancelled.
    virtual QString ExecuteFileDialog(QFileDialog &dialog);
    // Asks for a text in an input box; false when the user cancelled.
    virtual bool AskText(const QString &title, const QString &prompt, QString &text);
    // Opens a context menu at a point of the screen.
    virtual void ShowPopup(QMenu *menu, const QPoint &globalPos);
    // Opens the print preview of the displayed sheet, with its print
    // settings panel shown when asked.
    virtual void ShowPreview(bool withPrintSettings);
    // Prints the displayed sheet through the printer dialog.
    virtual void PrintSheet();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QMenu *createPopupMenu() override;

private:
    void CreateBars();
    void CreateFrameItems();
    void FillBars();
    void CreateLayoutItems();
    void FormDestroy();
    void AddMenus(QMenu *parent, const char *name);
    void noteFocus(QWidget *now);
    void sampleModified();

    QHash<QString, QAction *> FItems;
    QStringList FItemOrder;   // item names in the order they were made
    QHash<QString, QMenu *> FMenus;
    TBarsState FDefaultBars;
    QPointer<QDockWidget> FActiveDock;
    QString FIdleError;   // the idle cycle's last failure shown
    std::unique_ptr<TWorkbookWatch> FWatch;
    QEventLoop *FModalLoop = nullptr;
    int FModalResult = 0;
    bool FCreated = false;
    bool FShown = false;
    bool FDestroying = false;
    bool FChanged = false;
    bool FLastModified = false;
};

} // namespace tarnwick
