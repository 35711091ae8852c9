/*
 * Holds the paragraphs of one story as a list of texts that is set and returned whole and can be
 * archived. NRVTropicalNewsBuilder fills it when the story's end tag is reached.
 */
#pragma once

#include "app/data/NRVArchiveField.h"
#include "platform/base/Object.h"
#include "platform/values/Coding.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One story of the tropical news bulletin: its paragraph texts in document order.
class NRVTropicalNewsStory : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVTropicalNewsStory, platform::Object)
public:
    NRVTropicalNewsStory() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    // May be empty: the builder keeps a story even when none of its paragraphs had text.
    const std::vector<std::string>& elements() const { return m_elements; }
    void setElements(std::vector<std::string> elements) { m_elements = std::move(elements); }

private:
    static std::span<const NRVArchiveField<NRVTropicalNewsStory>> archiveFields();

    std::vector<std::string> m_elements;
};
