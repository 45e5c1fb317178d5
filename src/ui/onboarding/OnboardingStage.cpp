#include "ui/onboarding/OnboardingStage.h"

OnboardingStage::OnboardingStage(QWidget* parent) : QWidget(parent) {}

void OnboardingStage::setPage(int /*page*/) {}

void OnboardingStage::setRooms(const QList<StageRoom>& /*rooms*/) {}

void OnboardingStage::setReduceMotion(bool /*reduce*/) {}

void OnboardingStage::setShortcut(const QString& /*label*/, bool /*recording*/) {}
