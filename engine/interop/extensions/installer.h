// Adding extensions to a code unit and removing them. Refusals are only written to the trace.
#pragma once

#include "engine/interop/extensions/def_ext.h"

#include <optional>

namespace kvb {

/// Takes "project>" off the text and answers that project, which is made if need be; without one, the default project.
KV_Project* TakeProjectPrefix(CodeUnit& code, std::wstring_view& text);

/// `_CodeUnit.AddExtensionEx`. The text may set a feature, or name a project before ">" and a module before "|".
bool AddExtension(CodeUnit& code, WideText text, IDispatch* object);

/// Installs into the selected project or, with a module's name, at that module's site.
bool InstallExtension(CodeUnit& code, std::optional<WideText> moduleName, WideText text, IDispatch* object,
                      bool withEvents);

/// Makes the extension in the selected project. With `handlerPart`, its events go to the procedures named after that.
bool DefineExtensionObject(CodeUnit& code, const ExtensionObject& definition, std::wstring_view handlerPart = {});

/// The constants, the built-in object and Err. With `startNet`, also the bridge.
bool InstallStandardExtensions(CodeUnit& code, bool startNet);

/// `_CodeUnit.RemoveExtensions`.
bool RemoveExtensions(CodeUnit& code, WideText text);

void RemoveSiteExtensions(KV_Macrosite& site, ExtensionGroup group);
/// Also at the project's sites. System extensions and types stay unless `all`.
void RemoveProjectExtensions(KV_Project& project, ExtensionGroup group, bool all);

/// Lets go of everything that the groups from `first` to `last` hold outside the engine.
void DisconnectProject(KV_Project& project, ExtensionGroup first, ExtensionGroup last);

/// `_CodeUnit.ProjectDestroy`.
bool ProjectDestroyWorker(CodeUnit& code, WideText name);

} // namespace kvb
