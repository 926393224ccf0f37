// The frame's deferred work. A change anywhere in the environment ORs bits into the frame's pending word with
// `EditorFrame::RequestUpdate`; one posted message then serves every pending bit, in the order of `kServingOrder`.
#pragma once

#include "base/flags.h"

#include <cstdint>

namespace kvb::ide {

enum class PendingUpdate : uint32_t {
    CommandStates = 0x1,              // toolbar, menus, status and pane visibility
    ImmediateLine = 0x2,              // run the Immediate pane's line
    WatchPane = 0x4,                  // evaluate the watches again
    StackPane = 0x8,                  // refresh the call stack
    LoadedModules = 0x10,             // ask for the loaded modules
    NextStatement = 0x20,             // show the next statement (offered to the host first)
    RescanDeclarations = 0x80,        // scan the current sheet's declarations again
    KeywordTables = 0x100,            // reload the keyword tables
    RepaintPanes = 0x200,             // the code pane, the debug pane in front and the pane tab bar
    NotifyHostChanged = 0x400,        // host notification 20
    LineIndicator = 0x800,            // the status bar's caret line
    DeclarationTablesNotify = 0x1000, // rebuild the declaration tables, then host notification 22
    WithEvents = 0x2000,              // check the current sheet's WithEvents declarations
    ImportsLines = 0x4000,            // collect the current sheet's Imports lines
    ReferenceLines = 0x8000,          // take '#Reference lines out of the current sheet's code
    DeclarationTables = 0x10000,      // rebuild the declaration tables
    RemoteCommandStates = 0x100000,   // in remote mode: ask for the state; else CommandStates
    RemoteStack = 0x200000,           // in remote mode: ask for the stack; else StackPane
    RemoteNextStatement = 0x400000,   // in remote mode: ask where execution stands; else NextStatement
    RemoteErrors = 0x800000,          // in remote mode: the error display
    ObjectList = 0x10000000,          // refill the object list
    CaretProcedure = 0x20000000,      // show the caret's object and procedure in the two lists
    Layout = 0x40000000,              // place the child windows
    Posted = 0x80000000,              // internal: the serving message is on its way
};
KVB_FLAG_OPERATORS(PendingUpdate)

using PendingUpdates = Flags<PendingUpdate>;

/// Every bit that a request may set: all but `Posted`.
constexpr PendingUpdates kAllRequests = PendingUpdates::FromBits(~static_cast<uint32_t>(PendingUpdate::Posted));

/// The order in which one serving handles the bits.
constexpr PendingUpdate kServingOrder[] = {
    PendingUpdate::KeywordTables,
    PendingUpdate::NotifyHostChanged,
    PendingUpdate::CommandStates,
    PendingUpdate::Layout,
    PendingUpdate::ImmediateLine,
    PendingUpdate::StackPane,
    PendingUpdate::NextStatement,
    PendingUpdate::RepaintPanes,
    PendingUpdate::WatchPane,
    PendingUpdate::LoadedModules,
    PendingUpdate::LineIndicator,
    PendingUpdate::ImportsLines,
    PendingUpdate::WithEvents,
    PendingUpdate::ObjectList,
    PendingUpdate::CaretProcedure,
    PendingUpdate::ReferenceLines,
    PendingUpdate::RescanDeclarations,
    PendingUpdate::DeclarationTables,
    PendingUpdate::DeclarationTablesNotify,
    PendingUpdate::RemoteCommandStates,
    PendingUpdate::RemoteStack,
    PendingUpdate::RemoteNextStatement,
    PendingUpdate::RemoteErrors,
};

} // namespace kvb::ide
