// The one registration function of the front-end: what the documents, the
// dialogs and the tool sheets plug into an application object. The shell
// (bottom) knows none of them; YACCESS, the forms tour, the sessions and the
// test fixtures call RegisterFrontend once, right after making the object.
#pragma once

namespace lumarix::frontend {

class YAccApp;

// The documents' links and kinds (InstallDocumentLinks), their windows, the
// Options dialog and every tool window's and operation dialog's factory.
void RegisterFrontend(YAccApp& app);

}  // namespace lumarix::frontend
