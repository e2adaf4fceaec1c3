#include "Wx/Dialogs/WxSaveWaitDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "Dialogs/SaveWaitDlg.h"

namespace {

// Wide enough for a folder's path on one line, mostly; longer ones wrap.
constexpr int kTextWidth = 480;

}  // namespace

WxSaveWaitDialog::WxSaveWaitDialog(wxWindow* parent, const std::string& reported)
    : WxModalByHandDialog(parent, wxID_ANY, wxString::FromUTF8(SaveWaitDlg::kCaption)) {
  auto* text = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(SaveWaitDlg::text(reported).c_str()));
  text->Wrap(FromDIP(kTextWidth));
  auto* giveUp = new wxButton(this, wxID_CANCEL, wxString::FromUTF8(SaveWaitDlg::kGiveUp));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(text, 0, wxALL, FromDIP(12));
  column->Add(giveUp, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
  SetSizerAndFit(column);
  CentreOnParent();
  giveUp->SetDefault();
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { endModalByHand(wxID_CANCEL); }, wxID_CANCEL);
  // The window stays until the save takes it away.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    event.Veto();
    endModalByHand(wxID_CANCEL);
  });
}
