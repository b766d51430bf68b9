#pragma once

// The object names by which the windows are found and created.
namespace ventanas {
inline constexpr const char *kArmarios = "Farmarios";
inline constexpr const char *kDerivaciones = "Fderivaciones";
inline constexpr const char *kInstalador = "Finstalador";
inline constexpr const char *kGestor = "Fgestor";
inline constexpr const char *kAcercade = "Facercade";
inline constexpr const char *kBinstalacion = "Fbinstalacion";
} // namespace ventanas
