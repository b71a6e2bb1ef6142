// A chromatographic column as a value: length L (mm), inner diameter dc
// (mm), particle size dp (micrometres) and the kind of particle. Nothing of
// it is stored in a method; a transfer or a run summary is told the column.
//
// Text form: LENGTHxDIAMETER/PARTICLE with an optional kind suffix, "spp"
// for superficially porous, "fpp" (the default) for fully porous:
// "150x4.6/5", "100x2.1/2.7spp". Parse refuses a text that is not of that
// form and a dimension outside the limits below (zero, negative, not
// finite, or beyond what any column of the kind is built with).
#ifndef VELMARIS_TRANSFER_COLUMN_H_
#define VELMARIS_TRANSFER_COLUMN_H_

#include <string>

namespace velmaris {

enum class ParticleKind { kFullyPorous, kSuperficiallyPorous };

struct Column {
  // The widest columns of analytical and preparative LC on one side, the
  // narrowest capillaries and sub-micrometre particles on the other.
  static constexpr double kMinLength = 10.0, kMaxLength = 1000.0;
  static constexpr double kMinDiameter = 0.05, kMaxDiameter = 50.0;
  static constexpr double kMinParticle = 0.5, kMaxParticle = 20.0;

  double m_Length = 150.0;        // mm
  double m_InnerDiameter = 4.6;   // mm
  double m_ParticleSize = 5.0;    // micrometres
  ParticleKind m_Kind = ParticleKind::kFullyPorous;

  // Throws TransferError (kArgument) naming `argument` ("--to") and what is
  // wrong.
  static Column Parse(const std::string& text, const std::string& argument);
  // Checks a column made in code (Python) against the same limits.
  void Check(const std::string& argument) const;
  // "150x4.6/5", "100x2.1/2.7spp": reads back as the same column.
  std::string Text() const;
  // L / dp, both in micrometres: the resolving power a column is built for.
  double LengthOverParticle() const { return m_Length * 1000.0 / m_ParticleSize; }
  // L x dc^2 (mm^3): volumes scale with it.
  double VolumeScale() const { return m_Length * m_InnerDiameter * m_InnerDiameter; }
  // The empty tube's volume pi (dc/2)^2 L in ml.
  double TubeVolume() const;
};

}  // namespace velmaris

#endif  // VELMARIS_TRANSFER_COLUMN_H_
