// What the documents plug into the application when the front-end starts
// (InstallDocumentLinks, run by RegisterFrontend): the links the coded-image
// documents reach the image documents and the blob tools through, the
// vector and kernel list notifications, the document kinds' creation for
// the shell's New commands, the image views' table of tool windows, the
// image documents as the grab link's destinations, and the New Image
// dialog behind Paste As New Image.
#pragma once

namespace lumarix::frontend {

class YAccApp;
class YAccGrabberLink;

void InstallDocumentLinks(YAccApp& app);

// Makes the open image documents the link's destinations (one target per
// document, kept while the document is open); InstallDocumentLinks does it
// for the application's own link.
void UseImageDocumentsAsGrabTargets(YAccApp& app, YAccGrabberLink& link);

// Rebuilds app.links.viewTools from the tool slots (after a tool window was
// made or released; the shell calls it through app.hooks.onToolSlotsChanged).
void RefreshImageViewTools(YAccApp& app);

}  // namespace lumarix::frontend
