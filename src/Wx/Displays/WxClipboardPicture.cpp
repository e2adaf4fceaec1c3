/*
 * Copies an RGB picture onto the system clipboard as a bitmap.
 */
#include "Wx/Displays/WxClipboardPicture.h"

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/image.h>

#include <algorithm>

bool putPictureOnClipboard(const RgbImage& picture) {
  // GTK hands clipboard bitmaps over as PNG.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxTheClipboard->Open()) return false;
  wxImage image(picture.width, picture.height);
  // Copies bytes as they are into wxImage's RGB buffer, so pixels must hold width*height*3 bytes.
  std::copy(picture.pixels.begin(), picture.pixels.end(), image.GetData());
  wxTheClipboard->Clear();
  // The clipboard takes ownership of the data object.
  wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(image)));
  wxTheClipboard->Close();
  return true;
}
