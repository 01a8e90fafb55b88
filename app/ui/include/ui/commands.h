// Command numbers of the window's actions. Each QAction carries its number in data(), so the
// menus, the toolbar and tests refer to one command by one number.
#pragma once

namespace tarvex::ui {

enum Command : int {
    kCmdNew = 57600,
    kCmdOpen = 57601,
    kCmdClose = 57602,
    kCmdSave = 57603,
    kCmdPrintSetup = 57606,
    kCmdPrint = 57607,
    kCmdPrintPreview = 57609,
    kCmdRecentFirst = 57616,
    kCmdCopy = 57634,
    kCmdCut = 57635,
    kCmdPaste = 57637,
    kCmdUndo = 57643,
    kCmdAbout = 57664,
    kCmdExit = 57665,
    kCmdToggleToolBar = 59392,
    kCmdToggleStatusBar = 59393,
    kCmdSetting = 32771,
    // Commands of this viewer beyond the classic set.
    kCmdExportPdf = 33000,
    kCmdFind = 33001,
    kCmdZoomIn = 33002,
    kCmdZoomOut = 33003,
    kCmdZoomReset = 33004,
    kCmdFindNext = 33005,
    kCmdFindPrevious = 33006,
    kCmdOpenFolder = 33010,
    kCmdSwitchPane = 33011,
    kCmdCompare = 33012,
};

}  // namespace tarvex::ui
