#pragma once

class CMainFrame;
class CZDKMultiDocTemplate;

// Attaches the File and Edit commands and the recent-file entries of the main
// frame to the pages of `pages`.
void ConnectPageCommands(CMainFrame& frame, CZDKMultiDocTemplate& pages);
