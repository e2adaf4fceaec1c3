#include <algorithm>
#include <locale>
#include <ostream>

#include "Results/EnergyMatrix.h"

namespace {

// Cells the array does not hold (released voxels) read as 0.
class CellReader {
 public:
  explicit CellReader(const EnergyMatrix& m)
      : m_(m), held_(m.voxels.consistent() && m.voxels.di == m.nx && m.voxels.dj == m.ny && m.voxels.dk == m.nz) {}
  double operator()(int i, int j, int k) const { return held_ ? m_.voxels.at(i, j, k) : 0.0; }

 private:
  const EnergyMatrix& m_;
  bool held_;
};

void writeHeader(std::ostream& out, const char* type, double maximum) {
  out << "Energy Density Distribution\n"
      << "Distribution Type : " << type << "\n"
      << "Maximum Energy Density:" << maximum << "\n\n"
      << "Division Sizes\n";
}

void writeCartesian(std::ostream& out, const EnergyMatrix& m, const CellReader& cell) {
  const double step[3] = {m.size[0] / m.nx, m.size[1] / m.ny, m.size[2] / m.nz};
  const int count[3] = {m.nx, m.ny, m.nz};
  const char* const axis[3] = {"X", "Y", "Z"};
  double low[3];
  for (int a = 0; a < 3; ++a) {
    low[a] = m.centre[a] - m.size[a] / 2;
    out << axis[a] << " :" << step[a] << " nm for " << count[a] << " divisions.\n";
  }
  for (int a = 0; a < 3; ++a)
    out << axis[a] << " Range From:" << low[a] << " To: " << m.centre[a] + m.size[a] / 2 << "\n";
  auto position = [&](int a, int index) { return low[a] + index * step[a]; };
  // Planes across axis p, a row per cell along axis r, a column per x cell.
  auto writePlanes = [&](int p, int r) {
    for (int i = 0; i < count[p]; ++i) {
      out << (p == 1 ? "XZ" : "XY") << " plane " << i << "\t" << axis[p] << " Position: " << position(p, i) << "nm\n";
      for (int l = 0; l < m.nx; ++l) out << "\t" << position(0, l) << "nm";
      out << "\n";
      for (int k = 0; k < count[r]; ++k) {
        out << position(r, k) << "nm";
        int index[3] = {0, 0, 0};
        index[p] = i;
        index[r] = k;
        for (index[0] = 0; index[0] < m.nx; ++index[0]) out << "\t" << cell(index[0], index[1], index[2]);
        out << "\n";
      }
    }
  };
  out << "XZ planes\n";
  writePlanes(1, 2);
  out << "\nXY planes\n";
  writePlanes(2, 1);
}

void writeCylindric(std::ostream& out, const EnergyMatrix& m, const CellReader& cell) {
  const int rings = m.ny;
  const double dr = m.radius / rings, dz = m.size[2] / m.nz;
  const double top = m.centre[2] - m.size[2] / 2;
  out << "Radius :" << dr << " nm for " << rings << " divisions.\n"
      << "Z :" << dz << " nm for " << m.nz << " divisions.\n"
      << "Radius Center : x=" << m.centre[0] << " y=" << m.centre[1] << "\n"
      << "Z Range From:" << top << " To: " << m.centre[2] + m.size[2] / 2 << "\n"
      << "Z\\Radius";
  for (int j = 0; j < rings; ++j) out << "\t" << j * dr << "nm";
  out << "\n";
  for (int k = 0; k < m.nz; ++k) {
    out << top + k * dz << "nm";
    for (int j = 0; j < rings; ++j) out << "\t" << cell(0, j, k);
    out << "\n";
  }
}

void writeSpheric(std::ostream& out, const EnergyMatrix& m, const CellReader& cell) {
  const int shells = m.nz;
  const double dr = m.radius / shells;
  out << "Radius :" << dr << " nm for " << shells << " divisions.\n"
      << "Radius Center : x=" << m.centre[0] << " y=" << m.centre[1] << " z=" << m.centre[2] << "\n"
      << "Radius"
      << "\n";
  for (int j = 0; j < shells; ++j)
    out << j * dr << "nm"
        << "\t" << cell(0, 0, j) << "\n";
}

}  // namespace

void EnergyMatrix::writeText(std::ostream& target) const {
  // The numbers go through a stream of their own in the classic locale, straight into
  // the caller's buffer. Imbuing the caller's file stream after it has written flushes
  // it, and a flush refused there (the file-size limit, a full disk) left its buffer
  // without a converter: the next write threw std::bad_cast instead of failing.
  std::ostream out(nullptr);
  out.imbue(std::locale::classic());
  out.rdbuf(target.rdbuf());
  const double maximum = voxels.values.empty() ? 0.0 : *std::max_element(voxels.values.begin(), voxels.values.end());
  const CellReader cell(*this);
  switch (layout) {
    case GridCartesian:
      writeHeader(out, "Cartesian", maximum);
      writeCartesian(out, *this, cell);
      break;
    case GridCylindric:
      writeHeader(out, "Cylindric", maximum);
      writeCylindric(out, *this, cell);
      break;
    case GridSpheric:
      writeHeader(out, "Spheric", maximum);
      writeSpheric(out, *this, cell);
      break;
    default:
      break;
  }
  if (!out) target.setstate(std::ios::badbit);
}
