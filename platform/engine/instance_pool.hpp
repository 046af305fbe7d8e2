// Instances live in fixed blocks, so a reference stays valid while handlers
// create more instances, and a slot is reached with one shift and one mask.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/instance.hpp"

namespace lajur {

class InstancePool {
 public:
  Instance& operator[](std::uint32_t slot) { return blocks_[slot >> kShift][slot & kMask]; }
  const Instance& operator[](std::uint32_t slot) const { return blocks_[slot >> kShift][slot & kMask]; }
  std::uint32_t size() const { return size_; }
  Instance& emplace_back() {
    if ((size_ >> kShift) >= blocks_.size()) blocks_.push_back(std::make_unique<Instance[]>(kBlock));
    Instance& inst = (*this)[size_++];
    inst = Instance{};
    return inst;
  }

 private:
  static constexpr std::uint32_t kShift = 10, kBlock = 1u << kShift, kMask = kBlock - 1;
  std::vector<std::unique_ptr<Instance[]>> blocks_;
  std::uint32_t size_ = 0;
};

}  // namespace lajur
