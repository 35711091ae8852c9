#pragma once

#include <memory>

// State that an element of a VMAP document needs only now and then: while its own subtree is being
// read (the text and ids of the entry at hand), or when something went wrong. A large document keeps
// several elements per ad, so the state lives apart, made when first asked for and given back when
// no longer needed; absent, it reads as a default-made state.
template <typename State> class KZVMAPSeldomState {
public:
    State& get()
    {
        if (!m_state)
            m_state = std::make_unique<State>();
        return *m_state;
    }
    const State& peek() const
    {
        static const State kNone {};
        return m_state ? *m_state : kNone;
    }
    bool exists() const { return static_cast<bool>(m_state); }
    void release() { m_state.reset(); }

private:
    std::unique_ptr<State> m_state;
};
