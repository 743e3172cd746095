/*
 * Lets a test drive the code that assembles the authentication elements and then read from one
 * shared journal which factory calls it made, in what order and with which objects. The factory
 * keeps the crypto wrapper and timer subject it handed out and compares later arguments with them
 * by identity, so an entry tells whether the caller passed the same object on. The observer
 * elements write to the same journal when the timer subject calls them. The switches for absent
 * objects and failing registration are read at each call, so a test sets them before the call they
 * should affect.
 */
#pragma once

#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "app/CAuthenticationTimerSubject.h"
#include "app/pnc-app/CCommonElementsFactory.h"
#include "app/CPnCFacadeElement.h"
#include "app/IAuthenticationTimerObserver.h"
#include "tests/common/Journal.h"

namespace pnc::test {

// Stands for the contract certificate handler and the authentication state
// machine: registers with the timer subject for Stop and Timeout and notes
// every event it hears.
class RecordingObserverElement : public CPnCFacadeElement,
                                 public pnc_service::pnc_auth_timer::IAuthenticationTimerObserver,
                                 public std::enable_shared_from_this<RecordingObserverElement> {
public:
    RecordingObserverElement(std::string name, std::shared_ptr<Journal> journal,
                             std::shared_ptr<pnc_service::pnc_auth_timer::CAuthenticationTimerSubject> subject)
        : m_name(std::move(name)), m_journal(std::move(journal)), m_subject(std::move(subject)) {}

    void RegisterObserver() {
        // Null when the subject has ended, or when the element was built over a null subject
        // because the timer is absent. Registration then does nothing.
        const auto subject = m_subject.lock();
        if (!subject) {
            return;
        }
        // The aliasing constructor shares ownership of the whole element while pointing at its
        // observer base. shared_from_this needs a shared_ptr that already owns the element, so
        // this cannot move into the constructor.
        const std::shared_ptr<IAuthenticationTimerObserver> self(shared_from_this(), this);
        subject->RegisterObserver(EAuthTimerEventType::E_AuthTimerEvent_Stop, self);
        subject->RegisterObserver(EAuthTimerEventType::E_AuthTimerEvent_Timeout, self);
    }
    void Update(EAuthTimerEventType event) override {
        // The event is noted by its enum value: value 1 heard by the handler gives "handler heard
        // 1".
        m_journal->Add(m_name + " heard " + std::to_string(static_cast<int>(event)));
    }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    std::shared_ptr<Journal> m_journal;
    // Weak, unlike the real elements, so that a test that never ends the
    // subject leaves no ownership cycle behind.
    std::weak_ptr<pnc_service::pnc_auth_timer::CAuthenticationTimerSubject> m_subject;
};

// Builds the real authentication timer subject and recording stand-ins for
// the rest, noting every call with what it was given. Each object can be left
// out, as a build without its subsystem does.
class RecordingElementsFactory : public pnc_common::CCommonElementsFactory {
public:
    explicit RecordingElementsFactory(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}

    // Names are matched exactly. A call for an absent object is still noted in the journal before
    // it returns null or false.
    std::set<std::string> absent;  // "crypto", "visitor", "timer", "handler", "state machine"
    bool registrationThrows = false;

    CryptoWrapper CryptoLibraryWrapper() override {
        m_journal->Add("crypto wrapper");
        if (absent.count("crypto") != 0) {
            return nullptr;
        }
        m_crypto = std::make_shared<pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf>();
        return m_crypto;
    }
    CredentialStore CredentialStoreModel(const CryptoWrapper& cryptoWrapper) override {
        // The second operand matters when crypto is absent: the argument and m_crypto are then
        // both null and compare equal, yet the entry must read "over nothing".
        m_journal->Add(std::string("credential store") + Over(cryptoWrapper == m_crypto && m_crypto));
        return nullptr;  // the store's class is not needed by the frame
    }
    bool SetActionsVisitorResources(const CryptoWrapper& cryptoWrapper, const CredentialStore& /*store*/,
                                    const ChangeRecords& /*records*/) override {
        m_journal->Add(std::string("visitor resources") + Over(cryptoWrapper == m_crypto && m_crypto));
        return absent.count("visitor") == 0;
    }
    Element AuthenticationTimerSubject() override {
        m_journal->Add("element 1");
        if (absent.count("timer") != 0) {
            return nullptr;
        }
        timerSubject = std::make_shared<pnc_service::pnc_auth_timer::CAuthenticationTimerSubject>();
        return timerSubject;
    }
    Element ContractsCertificatesHandler(const CryptoWrapper& cryptoWrapper, const CredentialStore& /*store*/,
                                         const TimerSubject& subject, const ChangeRecords& /*records*/) override {
        // Two suffixes, wrapper first and subject second: with crypto present and the timer
        // absent, a correct caller gives "element 2 over the given over nothing".
        m_journal->Add(std::string("element 2") + Over(cryptoWrapper == m_crypto && m_crypto) +
                       Over(subject == timerSubject && subject));
        if (absent.count("handler") != 0) {
            return nullptr;
        }
        handler = std::make_shared<RecordingObserverElement>("handler", m_journal, subject);
        return handler;
    }
    Element StateMachineAuthentication(const TimerSubject& subject) override {
        m_journal->Add(std::string("element 3") + Over(subject == timerSubject && subject));
        if (absent.count("state machine") != 0) {
            return nullptr;
        }
        stateMachine = std::make_shared<RecordingObserverElement>("state machine", m_journal, subject);
        return stateMachine;
    }
    void RegisterContractsCertificatesHandlerObserver(const Element& element) override { Register(element); }
    void RegisterStateMachineAuthenticationObserver(const Element& element) override { Register(element); }

    // These stay null until the matching call has built the object. They share ownership, so a
    // test can still reach an object after the caller has let go of it.
    std::shared_ptr<pnc_service::pnc_auth_timer::CAuthenticationTimerSubject> timerSubject;
    std::shared_ptr<RecordingObserverElement> handler;
    std::shared_ptr<RecordingObserverElement> stateMachine;

private:
    static const char* Over(bool given) { return given ? " over the given" : " over nothing"; }

    void Register(const Element& element) {
        // Null both for a null element and for one of another class; either is noted as "register
        // ?" and registers nothing.
        const auto observer = std::dynamic_pointer_cast<RecordingObserverElement>(element);
        m_journal->Add("register " + (observer ? observer->Name() : std::string("?")));
        // Thrown after the entry but before the element reaches the subject: the journal shows the
        // attempt, and the observer hears no events from it.
        if (registrationThrows) {
            throw std::runtime_error("registration failed");
        }
        if (observer) {
            observer->RegisterObserver();
        }
    }

    std::shared_ptr<Journal> m_journal;
    CryptoWrapper m_crypto;
};

}  // namespace pnc::test
