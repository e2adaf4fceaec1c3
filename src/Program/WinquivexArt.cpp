#include "Program/WinquivexArt.h"

#include <cmath>
#include <random>

#include <wx/dcmemory.h>

#include "QuivexCommands.h"

namespace {

// A button: a coloured plate with a short mark.
struct ButtonLook {
  int id;
  wxColour plate;
  const char* mark;
};

const ButtonLook kLooks[] = {
    {CommandId::FileNew, wxColour(255, 255, 255), "N"},
    {CommandId::FileOpen, wxColour(240, 200, 80), "O"},
    {CommandId::FileSave, wxColour(90, 110, 200), "S"},
    {CommandId::CopyData, wxColour(200, 230, 200), "cD"},
    {CommandId::CopyDisplay, wxColour(200, 220, 250), "cP"},
    {CommandId::ExportDisplay, wxColour(150, 190, 250), "eP"},
    {CommandId::ExportData, wxColour(150, 220, 150), "eD"},
    {CommandId::ModifySample, wxColour(210, 170, 120), "L"},
    {CommandId::SetUpMicroscope, wxColour(180, 180, 180), "M"},
    {CommandId::SelectDistributions, wxColour(250, 220, 150), "D"},
    {CommandId::RuntimeOption, wxColour(220, 220, 220), "R"},
    {CommandId::BackscatteredSensorSettings, wxColour(220, 200, 240), "B"},
    {CommandId::ChangePhysicalModels, wxColour(240, 180, 180), "P"},
    {CommandId::AdfSensorSettings, wxColour(200, 180, 240), "A"},
    {CommandId::DisplayOptions, wxColour(180, 230, 230), "V"},
    {CommandId::DistributionDisplayOptions, wxColour(250, 240, 170), "g"},
    {CommandId::EnergyDistributionDisplayOptions, wxColour(250, 200, 150), "E"},
    {CommandId::IntensityDistributionDisplayOptions, wxColour(200, 200, 120), "I"},
    {CommandId::DisplayToolbox, wxColour(230, 230, 250), "T"},
    {CommandId::AutoAdjustScale, wxColour(200, 240, 250), "aS"},
    {CommandId::AdjustScale, wxColour(170, 210, 240), "S"},
    {CommandId::About, wxColour(255, 255, 200), "?"},
};

void drawMark(wxDC& dc, const wxString& mark, const wxRect& area) {
  dc.SetFont(wxFontInfo(wxSize(0, mark.length() > 1 ? 9 : 11)).Family(wxFONTFAMILY_SWISS).Bold());
  dc.SetTextForeground(*wxBLACK);
  const wxSize size = dc.GetTextExtent(mark);
  dc.DrawText(mark, area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
}

}  // namespace

wxBitmap toolBarBitmap(int commandId) {
  wxBitmap bitmap(16, 15, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(wxColour(192, 192, 192)));
  dc.Clear();
  dc.SetPen(wxPen(wxColour(64, 64, 64)));
  if (commandId == CommandId::Run || commandId == CommandId::Pause || commandId == CommandId::Stop) {
    // Player symbols, as every recorder shows them.
    dc.SetBrush(wxBrush(commandId == CommandId::Run     ? wxColour(0, 160, 0)
                        : commandId == CommandId::Pause ? wxColour(200, 160, 0)
                                                        : wxColour(200, 0, 0)));
    if (commandId == CommandId::Run) {
      const wxPoint triangle[] = {{4, 2}, {13, 7}, {4, 12}};
      dc.DrawPolygon(3, triangle);
    } else if (commandId == CommandId::Pause) {
      dc.DrawRectangle(3, 2, 4, 11);
      dc.DrawRectangle(9, 2, 4, 11);
    } else {
      dc.DrawRectangle(3, 2, 10, 11);
    }
  } else {
    wxColour plate(255, 255, 255);
    wxString mark = "?";
    for (const ButtonLook& look : kLooks)
      if (look.id == commandId) {
        plate = look.plate;
        mark = look.mark;
      }
    dc.SetBrush(wxBrush(plate));
    dc.DrawRoundedRectangle(0, 0, 16, 15, 2);
    drawMark(dc, mark, wxRect(0, 0, 16, 15));
  }
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

wxIcon applicationIcon() {
  wxBitmap bitmap(32, 32, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(20, 30, 70)));
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(150, 110, 60)));
    dc.DrawRectangle(0, 18, 32, 14);
    dc.SetPen(wxPen(wxColour(120, 200, 255), 2));
    dc.DrawLine(16, 0, 16, 18);
    dc.SetBrush(wxBrush(wxColour(255, 210, 80)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawEllipse(9, 16, 14, 12);
  }
  wxIcon icon;
  icon.CopyFromBitmap(bitmap);
  return icon;
}

wxBitmap fileTypeIcon(int type) {
  wxBitmap bitmap(32, 32, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  // A page with a folded corner, a beam above a sample; data files carry a curve.
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(wxBrush(type == 0 ? wxColour(230, 240, 255) : wxColour(255, 245, 220)));
  const wxPoint page[] = {{4, 1}, {21, 1}, {28, 8}, {28, 30}, {4, 30}};
  dc.DrawPolygon(5, page);
  dc.DrawLine(21, 1, 21, 8);
  dc.DrawLine(21, 8, 28, 8);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(150, 110, 60)));
  dc.DrawRectangle(7, 20, 19, 8);
  dc.SetPen(wxPen(wxColour(0, 90, 200), 2));
  dc.DrawLine(16, 6, 16, 20);
  if (type == 1) {
    dc.SetPen(wxPen(wxColour(200, 0, 0), 2));
    const wxPoint curve[] = {{7, 17}, {11, 12}, {16, 9}, {21, 12}, {25, 17}};
    dc.DrawLines(5, curve);
  }
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

wxBitmap splashBitmap() {
  const int w = 420, h = 260;
  wxBitmap bitmap(w, h, 24);
  wxMemoryDC dc(bitmap);
  dc.GradientFillLinear(wxRect(0, 0, w, h), wxColour(10, 20, 60), wxColour(40, 70, 140), wxDOWN);
  // A sample below a beam, with a few scattered trajectories.
  const int surface = 120;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(120, 90, 50)));
  dc.DrawRectangle(0, surface, w, h - surface);
  dc.SetPen(wxPen(wxColour(140, 210, 255), 3));
  const int beam = w * 3 / 4;
  dc.DrawLine(beam, 0, beam, surface);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> turn(-1.2, 1.2);
  for (int electron = 0; electron < 14; ++electron) {
    double x = beam, y = surface, angle = M_PI / 2;
    dc.SetPen(wxPen(electron % 3 ? wxColour(255, 200, 80) : wxColour(255, 120, 60), 1));
    for (int step = 0; step < 18 && y >= surface; ++step) {
      angle += turn(random);
      const double nx = x + 9 * std::cos(angle), ny = y + 9 * std::sin(angle);
      dc.DrawLine(static_cast<int>(x), static_cast<int>(y), static_cast<int>(nx), static_cast<int>(ny));
      x = nx;
      y = ny;
    }
  }
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFontInfo(wxSize(0, 34)).Family(wxFONTFAMILY_SWISS).Bold());
  dc.DrawText("Quivex v3.3", 24, 24);
  dc.SetFont(wxFontInfo(wxSize(0, 13)).Family(wxFONTFAMILY_SWISS));
  dc.DrawText("Monte Carlo simulation of electron trajectories", 24, 70);
  dc.SetPen(*wxWHITE_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 0, w, h);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}
