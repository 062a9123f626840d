#pragma once

// The names the screens and the session pass between them: the notifications
// one posts and another observes, and the keys of ConfigManager's reload
// flags. Each text is written here once and used by name at every post,
// observe, read and write, so a search from a receiver finds its sender. The
// texts are the application's own (spelling included) and must not change.

// Notifications.

// The application went to the background or came back (the app delegate).
inline constexpr const char* kAppWillEnterBackgoundNotification = "AppWillEnterBackgound";
inline constexpr const char* kAppWillEnterForegroudNotification = "AppWillEnterForegroud";
// The network became reachable or was lost (the app delegate's probe).
inline constexpr const char* kNetconnectNotification = "netconnect";
inline constexpr const char* kNetUnconnectNotification = "netUnconnect";
// A customer upload ended; the object is true when it was accepted.
inline constexpr const char* kUploadCustomerRespondNotification = "UPLOADCUSTOMERRESPOND";
// A switch of the settings screen changed.
inline constexpr const char* kSettingsSwitchChangeNotification = "SETTINGS_SWITCH_CHANGE_NOTIFATION";

// The catalogue's panes and its product detail.
inline constexpr const char* kSetCatalogLayOutNotification = "setCatalogLayOut";
inline constexpr const char* kAppearOrHiddenMasterViewNotification = "AppearOrHiddenMasterView";
inline constexpr const char* kChangeMasterViewStateNotification = "changeMasterViewState";
inline constexpr const char* kDetailOnClickTagListenerNotification = "detailOnClickTagListener";
inline constexpr const char* kBtnBackClickNotification = "btnBackClick";
inline constexpr const char* kDisplayFourColumnNotification = "displayFourColumn";
inline constexpr const char* kRefushRightDataNotification = "refushRightData";
inline constexpr const char* kRefushAllproductsEntityNotification = "refushAllproductsEntity";
inline constexpr const char* kSwitchProductStyleNotification = "switchProductStyle";
inline constexpr const char* kSortProductNotification = "SORT_PRODUCT";
inline constexpr const char* kChangeTitleToTagsNotification = "changeTitleToTags";
inline constexpr const char* kChangeisAllStateNotification = "changeisAllState";
inline constexpr const char* kDidSelectToFromNotification = "didSelectToFromNotification";

// The sales library's panes and viewers.
inline constexpr const char* kDisplayCatalogNotification = "display_catalog";
inline constexpr const char* kReloadLibraryCatalogNotification = "reloadlibrarycatalog";
inline constexpr const char* kDeselectLibraryCatalogNotification = "deselectlibrarycatalog";
inline constexpr const char* kShowLibraryMasterViewNotification = "ShowLibraryMasterView";
inline constexpr const char* kHideLibraryMasterViewNotification = "HideLibraryMasterView";
inline constexpr const char* kAddDeleteFileBtnNotification = "addDeleteFileBtn";
inline constexpr const char* kStopViewVideoNotification = "stopViewVideo";

// ConfigManager's reload flags: synchronisation sets one to "YES" after
// storing its tables, and the screen showing them reloads and sets "NO".
inline constexpr const char* kNeedreloadcatelogFlag = "Needreloadcatelog";
inline constexpr const char* kNeedreloadlibraryFlag = "Needreloadlibrary";
inline constexpr const char* kNeedreloadcustomerFlag = "Needreloadcustomer";
