#include "ProfileCheck.h"

ProfileCheck::Message ProfileCheck::message(const ProfileSession::Outcome& outcome,
                                            const QString& path) {
  using F = ProfileSession::Failure;
  const QString signature = QString::fromLatin1(outcome.signatureText.c_str());
  switch (outcome.failure) {
    case F::None:
      return {};
    case F::OpenFailed:
      return {tr("Failed to open file"), tr("Failed to open profile %1").arg(path)};
    case F::ReadFailed:
      return {tr("Failed to read profile"), tr("Failed to read profile %1").arg(path)};
    case F::NotOutputClass:
      return {tr("Not an output profile"),
              tr("Profile is not an output profile, but '%1'").arg(signature)};
    case F::UnsupportedSpace:
      return {tr("Unsupported device space"),
              tr("Profile is not a CMYK, CMY, or RGB output profile, but '%1'").arg(signature)};
    case F::UnsupportedPcs:
      return {tr("Unsupported profile connection space"),
              tr("Profile does not have Lab as profile connection space, but '%1'").arg(signature)};
    case F::NoA2BTables:
      return {tr("No A2B tables found"), tr("Profile does not have A2B tables")};
    case F::PrepareFailed:
      return {tr("Internal error"), tr("Failed to prepare profile converter")};
  }
  return {};
}
